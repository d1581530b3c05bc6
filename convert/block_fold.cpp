/*
 * Adds each row of pixels to running sums, so no source pixel is kept. The constructor works out
 * once how the source cells of each axis share out among the targets; add_row then spreads a row
 * over the columns and adds the result to each block row it overlaps. The blocks and the covered
 * figures can be read at any time, but they are those of the whole picture only once every pixel
 * has been added exactly once.
 */
#include "convert/block_fold.h"

#include <algorithm>

namespace pq {

// On an axis of n source cells and m targets, source s spans [s m, (s + 1) m) and target t
// spans [t n, (t + 1) n) in units of 1 / (n m): the overlaps are whole numbers, and the weights
// of every target add up to exactly n / n.
BlockFold::AxisShares BlockFold::axis_shares(int source_length, int target_length) {
  AxisShares axis;
  axis.first.reserve(static_cast<size_t>(source_length) + 1);
  const int64_t n = source_length, m = target_length;
  for (int64_t s = 0; s < n; ++s) {
    axis.first.push_back(static_cast<uint32_t>(axis.shares.size()));
    const int64_t from = s * m, to = (s + 1) * m;
    // Starts at the target that holds `from` and stops at the first that begins at or past `to`.
    // With n = 3 and m = 2, source 1 spans [2, 4): it overlaps target 0, [0, 3), by 1 and target
    // 1, [3, 6), by 1, so each gets the weight 1 / 3.
    for (int64_t t = from / n; t < m && t * n < to; ++t) {
      const int64_t overlap = std::min(to, (t + 1) * n) - std::max(from, t * n);
      if (overlap > 0) axis.shares.push_back({static_cast<int>(t), static_cast<double>(overlap) / static_cast<double>(n)});
    }
  }
  // The closing entry lets first[s + 1] end the run of the last source cell too.
  axis.first.push_back(static_cast<uint32_t>(axis.shares.size()));
  return axis;
}

BlockFold::BlockFold(int width, int height, int columns, int rows)
    : columns_(columns),
      rows_(rows),
      across_(axis_shares(width, columns)),
      down_(axis_shares(height, rows)),
      light_(static_cast<size_t>(columns) * rows, 0.0),
      clear_(static_cast<size_t>(columns) * rows, 0.0),
      row_light_(static_cast<size_t>(columns), 0.0),
      row_clear_(static_cast<size_t>(columns), 0.0) {}

void BlockFold::add_row(const PixelRow& row) {
  std::fill(row_light_.begin(), row_light_.end(), 0.0);
  std::fill(row_clear_.begin(), row_clear_.end(), 0.0);
  double covered = 0;
  for (int i = 0; i < row.count; ++i) {
    const size_t x = static_cast<size_t>(row.first_x) + static_cast<size_t>(i) * row.step;
    // Light is not multiplied by cover here, so a row with cover must bring light already
    // multiplied by it.
    const double light = row.light[i];
    const double clear = row.cover != nullptr ? 1.0 - row.cover[i] : 0.0;
    covered += row.cover != nullptr ? row.cover[i] : 1.0;
    total_light_ += light;
    for (uint32_t at = across_.first[x]; at < across_.first[x + 1]; ++at) {
      const Share& share = across_.shares[at];
      row_light_[static_cast<size_t>(share.target)] += share.weight * light;
      row_clear_[static_cast<size_t>(share.target)] += share.weight * clear;
    }
  }
  total_cover_ += covered;
  total_pixels_ += row.count;
  const size_t y = static_cast<size_t>(row.y);
  for (uint32_t at = down_.first[y]; at < down_.first[y + 1]; ++at) {
    const Share& share = down_.shares[at];
    double* light = light_.data() + static_cast<size_t>(share.target) * columns_;
    double* clear = clear_.data() + static_cast<size_t>(share.target) * columns_;
    for (int column = 0; column < columns_; ++column) {
      light[column] += share.weight * row_light_[static_cast<size_t>(column)];
      clear[column] += share.weight * row_clear_[static_cast<size_t>(column)];
    }
  }
}

double BlockFold::covered_light() const { return total_cover_ > 0 ? total_light_ / total_cover_ : 0.0; }

double BlockFold::covered_share() const { return total_pixels_ > 0 ? total_cover_ / total_pixels_ : 0.0; }

BlockLight BlockFold::blocks(Background background) const {
  const double ground = background == Background::white ? 1.0 : 0.0;
  BlockLight result{columns_, rows_, std::vector<float>(light_.size())};
  for (size_t i = 0; i < light_.size(); ++i) {
    // Sums of rounded weights can end just past 1, hence the clamp.
    result.light[i] = static_cast<float>(std::clamp(light_[i] + ground * clear_[i], 0.0, 1.0));
  }
  return result;
}

}  // namespace pq
