#pragma once
// What each of the adapter's modes is: text or pixels, and how wide. The console draws by it and
// every monitor reads the screen by it, so there is one answer.

#include "machine/machine_state.h"

namespace pq {

bool is_graphics_mode(VideoMode mode);
int text_width_of(VideoMode mode);   // 40 or 80 columns
int pixel_width_of(VideoMode mode);  // 320 or 640; 0 in the text modes

}  // namespace pq
