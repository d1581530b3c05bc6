#include "editor/picture_keeper.h"

#include <algorithm>

namespace pq::editor {

namespace {

// Rows 1 to 24 of 8 pixel lines each; row 25 never scrolls.
constexpr int kScrollingPixelLines = 24 * 8;

}  // namespace

void PictureKeeper::keep(Screen& screen) {
  width_ = screen.text_width() * 8;
  colours_.clear();
  screen.copy_pixel_lines(0, kScrollingPixelLines, colours_);
}

void PictureKeeper::put_back(Screen& screen) {
  if (colours_.empty()) return;
  // What the screen holds now, read before anything is repainted: a repaint changes only its
  // own pixel.
  std::vector<uint8_t> now;
  screen.copy_pixel_lines(0, kScrollingPixelLines, now);
  const size_t width = static_cast<size_t>(width_);
  for (size_t index = 0; index < colours_.size() && index < now.size(); ++index) {
    // Most lines did not move at all: such a line is passed over whole.
    if (index % width == 0 && index + width <= now.size() &&
        std::equal(now.begin() + static_cast<std::ptrdiff_t>(index),
                   now.begin() + static_cast<std::ptrdiff_t>(index + width),
                   colours_.begin() + static_cast<std::ptrdiff_t>(index))) {
      index += width - 1;
      continue;
    }
    const uint8_t colour = colours_[index];
    if (now[index] == colour) continue;
    const int x = static_cast<int>(index % static_cast<size_t>(width_));
    const int y = static_cast<int>(index / static_cast<size_t>(width_));
    if (colour == 0) {
      screen.clear_pixel(x, y);
    } else {
      screen.set_pixel(x, y);
    }
  }
  colours_.clear();
}

std::optional<int> PictureKeeper::kept_colour(int x, int y) const {
  if (colours_.empty() || x < 0 || x >= width_ || y < 0 || y >= kScrollingPixelLines) {
    return std::nullopt;
  }
  return colours_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

}  // namespace pq::editor
