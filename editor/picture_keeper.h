#pragma once
// The picture of rows 1 to 24 of the graphics screen, kept while a dialogue might scroll it and
// put back afterwards, so that the poster and the panel stay where they were drawn.

#include <cstdint>
#include <optional>
#include <vector>

#include "console/screen.h"

namespace pq::editor {

class PictureKeeper {
 public:
  // Remembers every pixel of rows 1 to 24: the rows that writing past the bottom scrolls.
  void keep(Screen& screen);
  // Repaints the pixels that differ from what `keep` saw. The editor draws in the foreground
  // colour and colour 0 only, so those two are all there is to put back. A dialogue writes from
  // the cursor on, so unless the screen scrolled meanwhile only the rows from the cursor's row
  // at `keep` on can differ, and only they are looked at.
  void put_back(Screen& screen);
  // While rows are kept (from `keep` to `put_back`), the colour they held at pixel (x, y), for a
  // row that a dialogue may have scrolled; none outside those rows or when nothing is kept.
  std::optional<int> kept_colour(int x, int y) const;

 private:
  int width_ = 0;
  uint32_t scrolls_ = 0;     // the screen's scrolls at `keep`
  int first_written_ = 0;    // the first pixel line of the cursor's row at `keep`
  std::vector<uint8_t> colours_;  // row after row of pixels, from the top left
};

}  // namespace pq::editor
