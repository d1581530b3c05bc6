/*
 * Tells text modes from graphics modes and gives their widths: 40 or 80 columns, and 320, 640 or
 * no pixels across.
 */
#include "machine/video_modes.h"

namespace pq {

bool is_graphics_mode(VideoMode mode) {
  return mode == VideoMode::graphics320 || mode == VideoMode::graphics640;
}

int text_width_of(VideoMode mode) {
  return mode == VideoMode::text40 || mode == VideoMode::graphics320 ? 40 : 80;
}

int pixel_width_of(VideoMode mode) {
  switch (mode) {
    case VideoMode::graphics320: return 320;
    case VideoMode::graphics640: return 640;
    default: return 0;
  }
}

}  // namespace pq
