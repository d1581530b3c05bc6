#include "convert/halftone.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace pq {
namespace {

struct Share {
  int source = 0;
  float weight = 0;
};

// For every target cell along one axis, the source cells it covers and how much of each.
std::vector<std::vector<Share>> shares_along(int source_length, int target_length) {
  std::vector<std::vector<Share>> shares(static_cast<size_t>(target_length));
  const double scale = static_cast<double>(source_length) / target_length;
  for (int target = 0; target < target_length; ++target) {
    const double from = target * scale, to = (target + 1) * scale;
    for (int source = static_cast<int>(from); source < source_length && source < to; ++source) {
      const double covered = std::min<double>(to, source + 1) - std::max<double>(from, source);
      if (covered > 0) shares[static_cast<size_t>(target)].push_back({source, static_cast<float>(covered / scale)});
    }
  }
  return shares;
}

}  // namespace

PosterSize fitting_size(int width, int height) {
  const double scale = std::min(static_cast<double>(kPosterColumns) / width,
                                kPosterRows * kBlockAspect / height);
  const int columns = static_cast<int>(std::lround(width * scale));
  const int rows = static_cast<int>(std::lround(height * scale / kBlockAspect));
  return {std::clamp(columns, 1, kPosterColumns), std::clamp(rows, 1, kPosterRows)};
}

Picture resampled(const Picture& picture, PosterSize size) {
  const auto across = shares_along(picture.width, size.columns);
  const auto down = shares_along(picture.height, size.rows);
  Picture rows_done{size.columns, picture.height, {}};
  rows_done.light.resize(static_cast<size_t>(size.columns) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int column = 0; column < size.columns; ++column) {
      float sum = 0;
      for (const Share& share : across[static_cast<size_t>(column)]) sum += share.weight * picture.at(share.source, y);
      rows_done.light[static_cast<size_t>(y) * size.columns + column] = sum;
    }
  }
  Picture result{size.columns, size.rows, {}};
  result.light.resize(static_cast<size_t>(size.columns) * size.rows);
  for (int row = 0; row < size.rows; ++row) {
    for (int column = 0; column < size.columns; ++column) {
      float sum = 0;
      for (const Share& share : down[static_cast<size_t>(row)]) sum += share.weight * rows_done.at(column, share.source);
      result.light[static_cast<size_t>(row) * size.columns + column] = sum;
    }
  }
  return result;
}

Poster diffused(const Picture& picture) {
  Poster poster{picture.width, picture.height, {}};
  poster.white.assign(picture.light.size(), false);
  std::vector<float> light = picture.light;
  auto spread = [&](int x, int y, float error) {
    if (x >= 0 && x < picture.width && y < picture.height) light[static_cast<size_t>(y) * picture.width + x] += error;
  };
  for (int y = 0; y < picture.height; ++y) {
    // Every other row runs right to left, so the error does not drift one way in streaks.
    const bool leftwards = y % 2 == 1;
    const int step = leftwards ? -1 : 1;
    for (int i = 0; i < picture.width; ++i) {
      const int x = leftwards ? picture.width - 1 - i : i;
      const size_t at = static_cast<size_t>(y) * picture.width + x;
      const bool white = light[at] >= 0.5f;
      poster.white[at] = white;
      const float error = light[at] - (white ? 1.0f : 0.0f);
      spread(x + step, y, error * 7 / 16);
      spread(x - step, y + 1, error * 3 / 16);
      spread(x, y + 1, error * 5 / 16);
      spread(x + step, y + 1, error * 1 / 16);
    }
  }
  return poster;
}

std::variant<Poster, ConvertError> poster_of_picture(const Picture& picture,
                                                     std::optional<BlockSize> blocks) {
  if (!blocks) return diffused(resampled(picture, fitting_size(picture.width, picture.height)));
  if (picture.width % blocks->width != 0 || picture.height % blocks->height != 0) {
    return ConvertError{"the picture's " + std::to_string(picture.width) + " x " +
                        std::to_string(picture.height) + " pixels are no whole number of " +
                        std::to_string(blocks->width) + " x " + std::to_string(blocks->height) +
                        " blocks"};
  }
  const PosterSize size{picture.width / blocks->width, picture.height / blocks->height};
  if (size.columns > kPosterColumns || size.rows > kPosterRows) {
    return ConvertError{"the picture holds " + std::to_string(size.columns) + " x " +
                        std::to_string(size.rows) + " blocks, more than a poster's " +
                        std::to_string(kPosterColumns) + " x " + std::to_string(kPosterRows)};
  }
  return diffused(resampled(picture, size));
}

}  // namespace pq
