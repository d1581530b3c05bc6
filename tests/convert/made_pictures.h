#pragma once
// Pictures the converter's tests make themselves: PNGs of any kind libpng writes, JPEGs of grey,
// colour and CMYK, and the same files cut short or damaged.

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pq::test {

inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG through libpng's row writer: `color_type` and `bit_depth` as PNG has them, the samples
// packed as the file holds them, row after row.
inline bool write_png(const std::filesystem::path& path, int width, int height, int color_type, int bit_depth,
                      const std::vector<png_byte>& samples, bool interlaced = false) {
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
  const size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows;
  for (int y = 0; y < height; ++y) rows.push_back(const_cast<png_bytep>(samples.data()) + y * row_bytes);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

inline bool write_grey_png(const std::filesystem::path& path, int width, int height,
                           const std::vector<png_byte>& values) {
  return write_png(path, width, height, PNG_COLOR_TYPE_GRAY, 8, values);
}

// A JPEG of `components` samples a pixel in `space` (grey, RGB or CMYK), at quality 100.
inline bool write_jpeg(const std::filesystem::path& path, int width, int height, J_COLOR_SPACE space,
                       const std::vector<JSAMPLE>& samples, bool progressive = false) {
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
  jpeg_set_quality(&info, 100, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const size_t row_samples = static_cast<size_t>(width) * info.input_components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row[] = {const_cast<JSAMPLE*>(samples.data()) + info.next_scanline * row_samples};
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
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
