#include "editor/picture_keeper.h"

#include <algorithm>

namespace pq::editor {

namespace {

// Rows 1 to 24 of 8 pixel lines each; row 25 never scrolls.
constexpr int kCellHeight = 8;
constexpr int kScrollingPixelLines = 24 * kCellHeight;

}  // namespace

void PictureKeeper::keep(Screen& screen) {
  width_ = screen.text_width() * 8;
  scrolls_ = screen.scrolls();
  first_written_ = std::clamp((screen.cursor_row() - 1) * kCellHeight, 0, kScrollingPixelLines);
  colours_.clear();
  screen.copy_pixel_lines(0, kScrollingPixelLines, colours_);
}

void PictureKeeper::put_back(Screen& screen) {
  if (colours_.empty()) return;
  const size_t width = static_cast<size_t>(width_);
  const int first = screen.scrolls() == scrolls_ ? first_written_ : 0;
  for (int y = first; y < kScrollingPixelLines; ++y) {
    const std::span<const uint8_t> kept(colours_.data() + static_cast<size_t>(y) * width, width);
    const std::span<const uint8_t> now = screen.pixel_line(y);
    if (now.size() != width) break;
    // Most lines did not move at all: such a line is passed over whole. One that did is painted
    // again as it was, in one step: its colours are the foreground and 0, as a run paints them.
    if (std::equal(now.begin(), now.end(), kept.begin())) continue;
    screen.paint_pixel_run(0, y, kept);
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
