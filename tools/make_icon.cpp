// Draws the suite's icon from a poster file: the poster's blocks, white on black, centred on a
// square and scaled by whole steps, as PNG files of the usual icon sizes.
//
//   make_icon POSTER.PIC OUTPUT_FOLDER SIZE...
//
// writes OUTPUT_FOLDER/SIZExSIZE/apps/pixelquilter.png for each size, the layout of an icon
// theme. From 4 screen pixels a block up, a dark seam is left between the blocks, so the icon
// reads as a quilt of patches rather than a blur.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "convert/poster.h"
#include "monitor/png_encoder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kBlack = 0, kSeam = 40, kWhite = 255;

// The icon's grey levels, one byte a pixel, row by row.
std::vector<uint8_t> draw(const pq::Poster& poster, int size) {
  int width = poster.columns, height = poster.rows;
  int block = std::max(1, size / std::max(width, height));
  int left = (size - block * width) / 2, top = (size - block * height) / 2;
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size, kBlack);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!poster.at(x, y)) continue;
      for (int dy = 0; dy < block; ++dy) {
        for (int dx = 0; dx < block; ++dx) {
          int px = left + x * block + dx, py = top + y * block + dy;
          if (px < 0 || py < 0 || px >= size || py >= size) continue;
          bool seam = block >= 4 && (dx == block - 1 || dy == block - 1);
          pixels[static_cast<size_t>(py) * size + px] = seam ? kSeam : kWhite;
        }
      }
    }
  }
  return pixels;
}

bool write_icon(const pq::Poster& poster, int size, const fs::path& path) {
  std::vector<uint8_t> pixels = draw(poster, size);
  std::vector<const uint8_t*> rows;
  for (int y = 0; y < size; ++y) rows.push_back(pixels.data() + static_cast<size_t>(y) * size);
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = pq::encode_png(file, size, size, pq::PngPixels::grey, rows.data());
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icon POSTER.PIC OUTPUT_FOLDER SIZE...\n");
    return 2;
  }
  fs::path output = fs::absolute(argv[2]);
  std::variant<pq::Poster, pq::ConvertError> read = pq::read_poster_file(argv[1]);
  if (const auto* error = std::get_if<pq::ConvertError>(&read)) {
    std::fprintf(stderr, "make_icon: %s\n", error->message.c_str());
    return 1;
  }
  const pq::Poster& poster = std::get<pq::Poster>(read);
  if (poster.rows == 0 || poster.columns == 0) {
    std::fprintf(stderr, "make_icon: %s holds no poster\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    std::string name = std::to_string(size) + "x" + std::to_string(size);
    fs::path path = output / name / "apps" / "pixelquilter.png";
    if (size < 8 || size > 1024 || !write_icon(poster, size, path)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
