#pragma once
// A poster as a PNG of its blocks: every block a rectangle of white or black pixels, written
// row by row (one pixel row in memory), one bit a pixel.

#include <optional>
#include <string>

#include "convert/halftone.h"
#include "convert/poster.h"

namespace pq {

// The picture's largest side in pixels; a block size that makes a larger one is refused.
inline constexpr int kLargestPngSide = 65535;

// To the target as output_target.h says: a regular file replaced once whole, a device, a FIFO
// or "-" written straight through.
std::optional<ConvertError> write_poster_png(const Poster& poster, BlockSize block, const std::string& path);

}  // namespace pq
