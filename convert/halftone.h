#pragma once
// A picture made into a poster: scaled to the poster's blocks and turned to black and white with
// error diffusion, so that grey comes out as a share of white blocks.

#include <optional>
#include <variant>

#include "convert/picture.h"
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

// The picture at `size`: each block the mean light of the part of the picture it covers.
Picture resampled(const Picture& picture, PosterSize size);

// Floyd and Steinberg's error diffusion, in serpentine order, of a picture at the poster's size.
Poster diffused(const Picture& picture);

// Scaled to fit, or, with `blocks`, a picture of blocks that size read one block a poster block
// (a poster's PNG read back exactly).
std::variant<Poster, ConvertError> poster_of_picture(const Picture& picture,
                                                     std::optional<BlockSize> blocks);

}  // namespace pq
