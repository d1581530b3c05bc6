/*
 * Makes the poster in two stages: the mean light of each block, then black or white with the error
 * passed on. poster_of_picture gives read_picture a PosterFolding, which needs begin to settle the
 * poster's size, then start_rows to build the fold, then the rows. The ground is chosen after the
 * last row, since it depends on the light of the whole picture, and just then can the blocks be
 * read and diffused.
 */
#include "convert/halftone.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "convert/input_file.h"

namespace pq {
namespace {

// The rows of the picture go straight into the fold of the poster's blocks.
class PosterFolding : public PictureRows {
 public:
  PosterFolding(std::string path, std::optional<BlockSize> blocks) : path_(std::move(path)), blocks_(blocks) {}

  std::variant<RowsWanted, ConvertError> begin(int width, int height) override {
    if (!blocks_) {
      size_ = fitting_size(width, height);
      // Not exact: the decoder may hand over a smaller picture, as the JPEG one does when that
      // still gives twice these cells each way.
      return RowsWanted{size_.columns, size_.rows, false};
    }
    if (width % blocks_->width != 0 || height % blocks_->height != 0) {
      return ConvertError{shown_path(path_) + ": the picture's " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels are no whole number of " +
                          std::to_string(blocks_->width) + " x " + std::to_string(blocks_->height) + " blocks"};
    }
    size_ = {width / blocks_->width, height / blocks_->height};
    if (size_.columns > kPosterColumns || size_.rows > kPosterRows) {
      return ConvertError{shown_path(path_) + ": the picture holds " + std::to_string(size_.columns) + " x " +
                          std::to_string(size_.rows) + " blocks, more than a poster's " +
                          std::to_string(kPosterColumns) + " x " + std::to_string(kPosterRows)};
    }
    return RowsWanted{size_.columns, size_.rows, true};
  }

  // The size here is that of the rows to come, which can be smaller than what begin was told. The
  // fold must be built from it, as its shares are looked up by the rows' own x and y.
  void start_rows(int width, int height) override {
    fold_ = std::make_unique<BlockFold>(width, height, size_.columns, size_.rows);
  }

  void add_row(const PixelRow& row) override { fold_->add_row(row); }

  // Needs start_rows to have run; until then fold_ is null.
  const BlockFold& fold() const { return *fold_; }

 private:
  std::string path_;
  std::optional<BlockSize> blocks_;
  PosterSize size_;
  std::unique_ptr<BlockFold> fold_;
};

}  // namespace

PosterSize fitting_size(int width, int height) {
  // Measured in block widths, 200 rows are 240 tall. A picture of 1600 x 1200 is bound by its
  // width: the scale is 133 / 1600, which gives 133 columns and 99.75 / 1.2, rounded to 83 rows.
  const double scale = std::min(static_cast<double>(kPosterColumns) / width,
                                kPosterRows * kBlockAspect / height);
  const int columns = static_cast<int>(std::lround(width * scale));
  const int rows = static_cast<int>(std::lround(height * scale / kBlockAspect));
  // A very long, thin picture would round to 0 on its short side; it keeps one block.
  return {std::clamp(columns, 1, kPosterColumns), std::clamp(rows, 1, kPosterRows)};
}

BlockLight resampled(const BlockLight& picture, PosterSize size) {
  BlockFold fold(picture.columns, picture.rows, size.columns, size.rows);
  for (int y = 0; y < picture.rows; ++y) {
    PixelRow row;
    row.y = y;
    row.count = picture.columns;
    row.light = picture.light.data() + static_cast<size_t>(y) * picture.columns;
    fold.add_row(row);
  }
  return fold.blocks(Background::black);
}

Poster diffused(const BlockLight& picture) {
  Poster poster{picture.columns, picture.rows, {}};
  poster.white.assign(picture.light.size(), false);
  std::vector<float> light = picture.light;
  // Error that would leave by the sides or the bottom is dropped.
  auto spread = [&](int x, int y, float error) {
    if (x >= 0 && x < picture.columns && y < picture.rows) light[static_cast<size_t>(y) * picture.columns + x] += error;
  };
  for (int y = 0; y < picture.rows; ++y) {
    // Every other row runs right to left, so the error does not drift one way in streaks.
    const bool leftwards = y % 2 == 1;
    const int step = leftwards ? -1 : 1;
    for (int i = 0; i < picture.columns; ++i) {
      const int x = leftwards ? picture.columns - 1 - i : i;
      const size_t at = static_cast<size_t>(y) * picture.columns + x;
      const bool white = light[at] >= 0.5f;
      poster.white[at] = white;
      // light[at] already includes error from earlier blocks, so it may lie outside 0 to 1. A
      // block at 0.6 turns white and leaves -0.4: the next in the row gets -0.175, the one below
      // -0.125. `step` mirrors the shares, so the largest goes to a block still to be decided.
      const float error = light[at] - (white ? 1.0f : 0.0f);
      spread(x + step, y, error * 7 / 16);
      spread(x - step, y + 1, error * 3 / 16);
      spread(x, y + 1, error * 5 / 16);
      spread(x + step, y + 1, error * 1 / 16);
    }
  }
  return poster;
}

Background background_keeping_visible(const BlockFold& fold) {
  // With nothing covered, covered_light gives 0, which would pass for a dark picture and choose
  // white.
  if (fold.covered_share() == 0) return Background::black;
  return fold.covered_light() < 0.5 ? Background::white : Background::black;
}

std::variant<Poster, ConvertError> poster_of_picture(const std::string& path, const PictureOptions& options) {
  PosterFolding folding(path, options.blocks);
  if (std::optional<ConvertError> failure = read_picture(path, folding)) return *failure;
  const Background background = options.background.value_or(background_keeping_visible(folding.fold()));
  return diffused(folding.fold().blocks(background));
}

}  // namespace pq
