#pragma once
// An 8-bit PNG written from rows of pixels with libpng, for the window's screenshots and the
// icon the build draws.

#include <cstdint>
#include <cstdio>

namespace pq {

enum class PngPixels { grey, rgb };  // one byte a pixel, or three

// How tall a pixel is against how wide, as PNG's pixels per unit across and down.
struct PngAspect {
  uint32_t across = 1;
  uint32_t down = 1;
};

// Writes `height` rows of `width` pixels to `file`. False when libpng fails.
bool encode_png(FILE* file, int width, int height, PngPixels pixels, const uint8_t* const* rows,
                PngAspect aspect = {});

}  // namespace pq
