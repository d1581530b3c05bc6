#include "editor/picture_keeper.h"

namespace pq::editor {

namespace {

// Rows 1 to 24 of 8 pixel lines each; row 25 never scrolls.
constexpr int kScrollingPixelLines = 24 * 8;

}  // namespace

void PictureKeeper::keep(Screen& screen) {
  width_ = screen.text_width() * 8;
  colours_.clear();
  colours_.reserve(static_cast<size_t>(width_ * kScrollingPixelLines));
  for (int y = 0; y < kScrollingPixelLines; ++y) {
    for (int x = 0; x < width_; ++x) colours_.push_back(screen.pixel_at(x, y));
  }
}

void PictureKeeper::put_back(Screen& screen) const {
  auto colour = colours_.begin();
  for (int y = 0; y < kScrollingPixelLines && colour != colours_.end(); ++y) {
    for (int x = 0; x < width_; ++x, ++colour) {
      if (screen.pixel_at(x, y) == *colour) continue;
      if (*colour == 0) {
        screen.clear_pixel(x, y);
      } else {
        screen.set_pixel(x, y);
      }
    }
  }
}

}  // namespace pq::editor
