#pragma once
// What each of the adapter's modes is: text or pixels, and how wide. The console draws by it and
// every monitor reads the screen by it, so there is one answer. Inline: the pixel operations ask
// once per block of a poster.

#include "machine/machine_state.h"

namespace pq {

inline bool is_graphics_mode(VideoMode mode) {
  return mode == VideoMode::graphics320 || mode == VideoMode::graphics640;
}

// 40 or 80 columns.
inline int text_width_of(VideoMode mode) {
  return mode == VideoMode::text40 || mode == VideoMode::graphics320 ? 40 : 80;
}

// The dots the adapter puts across the screen in the mode, 8 a character cell: 320 or 640 in
// every mode, text or pixels.
inline int dot_width_of(VideoMode mode) { return text_width_of(mode) * 8; }

// 320 or 640; 0 in the text modes, which have no pixels of their own.
inline int pixel_width_of(VideoMode mode) {
  switch (mode) {
    case VideoMode::graphics320: return 320;
    case VideoMode::graphics640: return 640;
    default: return 0;
  }
}

}  // namespace pq
