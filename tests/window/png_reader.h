/*
 * Loads a PNG whole through libpng and packs its pixels into one Rgb value each. They lie row by
 * row from the top, so a test finds pixel (x, y) at y * width + x. A caller checks ok first: it
 * turns true after the pixels of an RGB image are filled in, and another colour type leaves them
 * empty.
 */
#pragma once
// Reads back the PNG files that the window monitor writes.

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "monitor/window/native_frame.h"

namespace pq {

struct ReadPng {
  bool ok = false;
  int width = 0, height = 0;
  png_uint_32 per_unit_x = 0, per_unit_y = 0;
  std::vector<Rgb> pixels;
};

inline ReadPng read_png(const std::filesystem::path& path) {
  ReadPng result;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a fatal error by jumping back to here, so this branch releases both the structs
  // and the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return result;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  result.width = static_cast<int>(png_get_image_width(png, info));
  result.height = static_cast<int>(png_get_image_height(png, info));
  int unit = 0;
  png_get_pHYs(png, info, &result.per_unit_x, &result.per_unit_y, &unit);
  png_bytepp rows = png_get_rows(png, info);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) {
    for (int y = 0; y < result.height; ++y) {
      for (int x = 0; x < result.width; ++x) {
        png_bytep p = rows[y] + 3 * x;
        // Red ends up highest: the bytes 0x12, 0x34, 0x56 become 0x123456.
        result.pixels.push_back((Rgb{p[0]} << 16) | (Rgb{p[1]} << 8) | p[2]);
      }
    }
    result.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return result;
}

}  // namespace pq
