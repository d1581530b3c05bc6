// Single pixels of the graphics modes, and lines of them.
#include <algorithm>
#include <cstdint>

#include "console/console_error.h"
#include "console/byte_scans.h"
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

void Screen::paint_pixel_run(int x, int y, std::span<const uint8_t> lit, uint8_t unlit) {
  if (lit.empty()) return;
  require_graphics_mode();
  if (y < 0 || y >= kPixelRows) return;
  const int64_t width = pixel_width_of(machine_.video.mode);
  // The part of the run that lies on the screen, found once, then painted without a test a pixel.
  const int64_t first = std::max<int64_t>(x, 0);
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(x) + static_cast<int64_t>(lit.size()), width);
  if (first >= end) return;
  const uint8_t foreground = foreground_colour_of(machine_.video.mode);
  uint8_t* line = machine_.video.pixels[y] + first;
  const uint8_t* wanted = lit.data() + (first - x);
  const size_t count = static_cast<size_t>(end - first);
  if (byte_scans::paint(line, wanted, count, unlit, foreground)) tell_picture_changed();
}

void Screen::tell_picture_changed() { picture_changed(machine_); }

}  // namespace pq
