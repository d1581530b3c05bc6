#pragma once
// A picture read from an image file, as the light of each pixel: linear (not the file's
// gamma-encoded values), 0 black to 1 white, with transparency laid over black, the poster's
// ground.

#include <string>
#include <variant>
#include <vector>

#include "convert/poster.h"

namespace pq {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<float> light;  // row by row

  float at(int x, int y) const { return light[static_cast<size_t>(y) * width + x]; }
};

// PNG or JPEG, told apart by their first bytes, not by the name. Pictures of more than
// kLargestPicturePixels pixels are refused before they are decoded.
inline constexpr long long kLargestPicturePixels = 100'000'000;
std::variant<Picture, ConvertError> read_picture(const std::string& path);

}  // namespace pq
