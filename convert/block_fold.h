#pragma once
// The rows of a picture folded into a grid of blocks as they come: each block ends as the mean
// of the part of the picture it covers, area by area, so that a picture of any size takes only
// its grid, a row and a share table as long as its sides.

#include <cstdint>
#include <vector>

#include "convert/picture.h"

namespace pq {

// The light of each block, row by row.
struct BlockLight {
  int columns = 0;
  int rows = 0;
  std::vector<float> light;

  float at(int column, int row) const { return light[static_cast<size_t>(row) * columns + column]; }
};

// What shows through where the picture does not cover: the poster's black or white.
enum class Background { black, white };

class BlockFold {
 public:
  BlockFold(int width, int height, int columns, int rows);

  void add_row(const PixelRow& row);

  // The mean light of the covering parts, and how much of the picture covers at all (0 to 1).
  double covered_light() const;
  double covered_share() const;

  // Every block: the picture laid over `background`.
  BlockLight blocks(Background background) const;

 private:
  // Source cell `source` of an axis covers these target cells, each by `weight` of the target.
  struct Share {
    int target = 0;
    double weight = 0;
  };
  struct AxisShares {
    std::vector<uint32_t> first;  // one more than the source cells
    std::vector<Share> shares;
  };
  static AxisShares axis_shares(int source_length, int target_length);

  int columns_ = 0;
  int rows_ = 0;
  AxisShares across_;
  AxisShares down_;
  std::vector<double> light_;  // light times cover, each block
  std::vector<double> clear_;  // how much of each block the picture leaves uncovered
  std::vector<double> row_light_, row_clear_;
  double total_light_ = 0, total_cover_ = 0, total_pixels_ = 0;
};

}  // namespace pq
