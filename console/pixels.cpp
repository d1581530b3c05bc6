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

void Screen::tell_picture_changed() { picture_changed(machine_); }

}  // namespace pq
