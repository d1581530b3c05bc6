// Draws the suite's icon from a poster file: the poster's blocks, white on black, centred on a
// square and scaled by whole steps, as PNG files of the usual icon sizes.
//
//   make_icon POSTER.PIC OUTPUT_FOLDER SIZE...
//
// writes OUTPUT_FOLDER/SIZExSIZE/apps/pixelquilter.png for each size, the layout of an icon
// theme. From 4 screen pixels a block up, a dark seam is left between the blocks, so the icon
// reads as a quilt of patches rather than a blur. The poster is read through the console's own
// disk files, as the suite's programs read it.

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr png_byte kBlack = 0, kSeam = 40, kWhite = 255;

std::vector<std::string> read_poster(const fs::path& poster) {
  if (chdir(poster.parent_path().c_str()) != 0) return {};
  std::unique_ptr<pq::MachineState> machine = pq::make_private_machine();
  pq::Console con(*machine);
  std::vector<std::string> rows;
  con.open_file(1, pq::Text(poster.filename().string()), "I");
  while (!con.at_end_of_file(1)) rows.push_back(con.read_file_line(1).bytes());
  con.close_files();
  return rows;
}

// The icon's grey levels, one byte a pixel, row by row.
std::vector<png_byte> draw(const std::vector<std::string>& rows, int size) {
  int width = 0;
  for (const std::string& row : rows) width = std::max(width, static_cast<int>(row.size()));
  int height = static_cast<int>(rows.size());
  int block = std::max(1, size / std::max(width, height));
  int left = (size - block * width) / 2, top = (size - block * height) / 2;
  std::vector<png_byte> pixels(static_cast<size_t>(size) * size, kBlack);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
      if (rows[y][x] != '*') continue;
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

// libpng reports its failures with longjmp, so nothing here may need a destructor.
bool write_grey_png(FILE* file, int size, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool write_icon(const std::vector<std::string>& poster, int size, const fs::path& path) {
  std::vector<png_byte> pixels = draw(poster, size);
  std::vector<png_bytep> rows;
  for (int y = 0; y < size; ++y) rows.push_back(pixels.data() + static_cast<size_t>(y) * size);
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = write_grey_png(file, size, rows.data());
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_icon POSTER.PIC OUTPUT_FOLDER SIZE...\n");
    return 2;
  }
  fs::path output = fs::absolute(argv[2]);
  std::vector<std::string> poster;
  try {
    poster = read_poster(fs::absolute(argv[1]));
  } catch (const pq::ConsoleError& error) {
    std::fprintf(stderr, "make_icon: %s: %s\n", argv[1],
                 std::string(pq::error_message(error.number)).c_str());
    return 1;
  }
  if (poster.empty()) {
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
