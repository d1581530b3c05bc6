// Single pixels of the graphics modes, and lines of them.
#include <algorithm>

#include "console/console_error.h"
#include "console/screen.h"
#include "console/video_memory.h"

namespace pq {

void Screen::copy_pixel_lines(int first_line, int count, std::vector<uint8_t>& lines) {
  require_graphics_mode();
  const int width = pixel_width_of(machine_.video.mode);
  const int last_line = std::min(first_line + count, kPixelRows);
  for (int y = std::max(first_line, 0); y < last_line; ++y) {
    lines.insert(lines.end(), machine_.video.pixels[y], machine_.video.pixels[y] + width);
  }
}

void Screen::paint_pixel_run(int x, int y, std::span<const uint8_t> lit) {
  if (lit.empty()) return;
  require_graphics_mode();
  if (y < 0 || y >= kPixelRows) return;
  const int width = pixel_width_of(machine_.video.mode);
  const uint8_t foreground = foreground_colour_of(machine_.video.mode);
  uint8_t* line = machine_.video.pixels[y];
  bool changed = false;
  for (size_t i = 0; i < lit.size(); ++i) {
    const int64_t column = static_cast<int64_t>(x) + static_cast<int64_t>(i);
    if (column < 0 || column >= width) continue;
    const uint8_t colour = lit[i] != 0 ? foreground : 0;
    changed = changed || line[column] != colour;
    line[column] = colour;
  }
  if (changed) tell_picture_changed();
}

void Screen::tell_picture_changed() { picture_changed(machine_); }

}  // namespace pq
