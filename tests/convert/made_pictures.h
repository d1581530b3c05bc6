#pragma once
// Pictures the converter's tests make themselves: PNGs of any kind libpng writes, JPEGs of grey,
// colour and CMYK, and the same files cut short or damaged.

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace pq::test {

inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG through libpng's row writer, `color_type` and `bit_depth` as PNG has them. Each row's
// samples, packed as the file holds them, are put by `fill_row(y, row)` into the span `row` just
// before it is written, so that a great picture is never held whole; an interlaced picture asks
// for every row once a pass.
template <class FillRow>
bool write_png_rows(const std::filesystem::path& path, int width, int height, int color_type, int bit_depth,
                    FillRow fill_row, bool interlaced = false) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bit_depth, color_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(png_get_rowbytes(png, info));
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      fill_row(y, std::span<png_byte>(row));
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// The same from samples held whole, row after row.
inline bool write_png(const std::filesystem::path& path, int width, int height, int color_type, int bit_depth,
                      const std::vector<png_byte>& samples, bool interlaced = false) {
  auto copy_row = [&](int y, std::span<png_byte> row) {
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row.size()), row.size(),
                row.begin());
  };
  return write_png_rows(path, width, height, color_type, bit_depth, copy_row, interlaced);
}

inline bool write_grey_png(const std::filesystem::path& path, int width, int height,
                           const std::vector<png_byte>& values) {
  return write_png(path, width, height, PNG_COLOR_TYPE_GRAY, 8, values);
}

// A JPEG of `space` (grey, RGB or CMYK) at `quality`, each row's samples put by
// `fill_row(y, row)` into the span `row` just before it is written, as for the PNG.
template <class FillRow>
bool write_jpeg_rows(const std::filesystem::path& path, int width, int height, J_COLOR_SPACE space, int quality,
                     FillRow fill_row, bool progressive = false) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * static_cast<size_t>(info.input_components));
  while (info.next_scanline < info.image_height) {
    fill_row(static_cast<int>(info.next_scanline), std::span<JSAMPLE>(row));
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

// The same from samples held whole, at quality 100.
inline bool write_jpeg(const std::filesystem::path& path, int width, int height, J_COLOR_SPACE space,
                       const std::vector<JSAMPLE>& samples, bool progressive = false) {
  auto copy_row = [&](int y, std::span<JSAMPLE> row) {
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * row.size()), row.size(),
                row.begin());
  };
  return write_jpeg_rows(path, width, height, space, 100, copy_row, progressive);
}

inline bool write_grey_jpeg(const std::filesystem::path& path, int width, int height,
                            const std::vector<JSAMPLE>& values) {
  return write_jpeg(path, width, height, JCS_GRAYSCALE, values);
}

// A picture of noise, which compresses into many bytes, so that a cut or a flipped byte lands
// in the middle of its pixel data.
inline std::vector<unsigned char> noise(size_t count, unsigned seed) {
  std::vector<unsigned char> values(count);
  for (unsigned char& value : values) {
    seed = seed * 1103515245u + 12345u;
    value = static_cast<unsigned char>(seed >> 16);
  }
  return values;
}

}  // namespace pq::test
