// Single pixels of the graphics modes.
#include "console/console_error.h"
#include "console/screen.h"
#include "console/video_memory.h"

namespace pq {

void Screen::set_pixel(int x, int y) {
  paint_pixel(x, y, foreground_colour_of(machine_.video.mode));
}

void Screen::clear_pixel(int x, int y) { paint_pixel(x, y, 0); }

int16_t Screen::pixel_at(int x, int y) {
  require_graphics_mode();
  if (x < 0 || x >= pixel_width_of(machine_.video.mode) || y < 0 || y >= kPixelRows) return -1;
  return machine_.video.pixels[y][x];
}

void Screen::paint_pixel(int x, int y, uint8_t colour) {
  require_graphics_mode();
  // Off the screen nothing is painted, and that is no error.
  if (x < 0 || x >= pixel_width_of(machine_.video.mode) || y < 0 || y >= kPixelRows) return;
  uint8_t& pixel = machine_.video.pixels[y][x];
  if (pixel == colour) return;
  pixel = colour;
  picture_changed(machine_);
}

void Screen::require_graphics_mode() const {
  if (!is_graphics_mode(machine_.video.mode)) raise_error(kIllegalFunctionCall);
}

}  // namespace pq
