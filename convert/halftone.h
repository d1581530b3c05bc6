#pragma once
// A picture made into a poster: folded into the poster's blocks and turned to black and white
// with error diffusion, so that grey comes out as a share of white blocks.

#include <optional>
#include <string>
#include <variant>

#include "convert/block_fold.h"
#include "convert/poster.h"

namespace pq {

// A poster's block is a pixel of the 320 x 200 mode on a 4:3 screen: 1.2 times as tall as wide.
inline constexpr double kBlockAspect = 1.2;

struct BlockSize {
  int width = 0;
  int height = 0;
};

// A PNG of a poster: 5 x 6 screen pixels a block keeps the block's shape, and a poster of
// 320 x 200 blocks would be 1600 x 1200, the screen's 4:3.
inline constexpr BlockSize kDefaultBlockSize{5, 6};

struct PosterSize {
  int columns = 0;
  int rows = 0;
};

// The largest poster of at most 133 x 200 blocks that shows a picture of square pixels at its
// own shape.
PosterSize fitting_size(int width, int height);

// A whole picture (light of each pixel, covering wholly) at `size`: each block the mean light of
// the part of the picture it covers.
BlockLight resampled(const BlockLight& picture, PosterSize size);

// Floyd and Steinberg's error diffusion, in serpentine order, of a picture at the poster's size.
Poster diffused(const BlockLight& picture);

// Where a picture leaves the poster uncovered (its transparent parts), the ground that keeps
// it visible: white under a picture whose covering parts are dark (a mean light below half),
// black under a light one.
Background background_keeping_visible(const BlockFold& fold);

struct PictureOptions {
  // Scaled to fit when absent; otherwise the picture is read as blocks of that size, one poster
  // block each (a poster's PNG read back exactly).
  std::optional<BlockSize> blocks;
  // The one that keeps the picture visible when absent.
  std::optional<Background> background;
};

// The picture in the file ("-" standard input) as a poster, read row by row.
std::variant<Poster, ConvertError> poster_of_picture(const std::string& path, const PictureOptions& options);

}  // namespace pq
