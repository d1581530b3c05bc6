#include "monitor/png_encoder.h"

#include <png.h>

#include <csetjmp>

namespace pq {

// libpng reports its failures with longjmp, so nothing here may need a destructor.
bool encode_png(FILE* file, int width, int height, PngPixels pixels, const uint8_t* const* rows,
                PngAspect aspect) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  const int colour = pixels == PngPixels::rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, aspect.across, aspect.down, PNG_RESOLUTION_UNKNOWN);
  // libpng only reads the rows; its interface just lacks the const.
  png_set_rows(png, info, const_cast<png_bytepp>(reinterpret_cast<const png_byte* const*>(rows)));
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace pq
