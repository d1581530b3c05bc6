// The converter's picture reading on any bytes: whatever the file claims, every row it gives
// lies inside the picture, no pixel comes twice, light and cover stay within 0 and 1, a picture
// read without a failure gave every pixel, and the fold into a poster's blocks keeps its light
// within 0 and 1 too.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "convert/block_fold.h"
#include "convert/halftone.h"
#include "convert/picture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace pq;

class CheckedRows : public PictureRows {
 public:
  std::variant<RowsWanted, ConvertError> begin(int width, int height) override {
    FUZZ_CHECK(width > 0 && height > 0);
    const PosterSize size = fitting_size(width, height);
    return RowsWanted{size.columns, size.rows, false};
  }
  void start_rows(int width, int height) override {
    width_ = width;
    height_ = height;
    seen_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), false);
    const PosterSize size = fitting_size(width, height);
    fold_ = std::make_unique<BlockFold>(width, height, size.columns, size.rows);
  }
  void add_row(const PixelRow& row) override {
    FUZZ_CHECK(row.y >= 0 && row.y < height_);
    FUZZ_CHECK(row.first_x >= 0 && row.step >= 1 && row.count >= 0);
    FUZZ_CHECK(row.count == 0 || row.first_x + static_cast<int64_t>(row.count - 1) * row.step < width_);
    for (int i = 0; i < row.count; ++i) {
      const size_t at = static_cast<size_t>(row.y) * width_ + row.first_x + static_cast<size_t>(i) * row.step;
      FUZZ_CHECK(!seen_[at]);
      seen_[at] = true;
      ++given_;
      FUZZ_CHECK(row.light[i] >= 0 && row.light[i] <= 1.0001f);
      if (row.cover != nullptr) FUZZ_CHECK(row.cover[i] >= 0 && row.cover[i] <= 1 && row.light[i] <= row.cover[i] + 1e-4f);
    }
    fold_->add_row(row);
  }
  void check_whole() const {
    FUZZ_CHECK(fold_ != nullptr);
    FUZZ_CHECK(given_ == seen_.size());
    for (Background background : {Background::black, Background::white}) {
      for (float light : fold_->blocks(background).light) FUZZ_CHECK(light >= 0 && light <= 1);
    }
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<bool> seen_;
  size_t given_ = 0;
  std::unique_ptr<BlockFold> fold_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pq::fuzz::put_file("PICTURE", pq::fuzz::as_text(data, size));
  CheckedRows rows;
  const std::optional<ConvertError> failure = read_picture("PICTURE", rows);
  if (failure) {
    FUZZ_CHECK(failure->message.starts_with("PICTURE: "));
  } else {
    rows.check_whole();
  }
  return 0;
}
