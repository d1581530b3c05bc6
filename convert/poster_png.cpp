#include "convert/poster_png.h"

#include <png.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "host/replacing_file.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

std::vector<png_byte> grey_pixels(const Poster& poster, BlockSize block, int width, int height) {
  std::vector<png_byte> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y) * width + x] = poster.at(x / block.width, y / block.height) ? 255 : 0;
    }
  }
  return pixels;
}

}  // namespace

std::optional<ConvertError> write_poster_png(const Poster& poster, BlockSize block,
                                             const std::string& path) {
  const long long width = static_cast<long long>(poster.columns) * block.width;
  const long long height = static_cast<long long>(poster.rows) * block.height;
  if (width > kLargestPngSide || height > kLargestPngSide) {
    return ConvertError{"a poster of " + std::to_string(poster.columns) + " x " +
                        std::to_string(poster.rows) + " blocks at that block size is too large a picture"};
  }
  std::vector<png_byte> pixels = grey_pixels(poster, block, static_cast<int>(width), static_cast<int>(height));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, nullptr) == 0) {
    return ConvertError{path + ": the PNG cannot be made: " + image.message};
  }
  std::vector<png_byte> encoded(size);
  if (png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0, nullptr) == 0) {
    return ConvertError{path + ": the PNG cannot be made: " + image.message};
  }
  const fs::path target(path);
  try {
    ReplacingFile file(target.has_parent_path() ? target.parent_path().string() : ".",
                       target.filename().string());
    file.write(reinterpret_cast<const char*>(encoded.data()), size);
    file.commit();
  } catch (const std::system_error& failure) {
    return ConvertError{path + ": cannot be written: " + failure.code().message()};
  }
  return std::nullopt;
}

}  // namespace pq
