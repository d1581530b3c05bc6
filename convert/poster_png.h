#pragma once
// A poster as a PNG of its blocks: every block a rectangle of white or black pixels.

#include <optional>
#include <string>

#include "convert/halftone.h"
#include "convert/poster.h"

namespace pq {

// The picture's largest side in pixels; a block size that makes a larger one is refused.
inline constexpr int kLargestPngSide = 65535;

// Written beside `path` and renamed over it once whole, as a poster is.
std::optional<ConvertError> write_poster_png(const Poster& poster, BlockSize block,
                                             const std::string& path);

}  // namespace pq
