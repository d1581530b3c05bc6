#pragma once
// The picture the adapter sends to its monitor, at the adapter's own resolution: 640 x 200 for
// 80-column text and the 640-pixel mode, 320 x 200 for 40-column text and the 320-pixel mode.
// Everything the window shows, and every screenshot, is made from this frame.

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/machine_state.h"

namespace pq {

// 0xRRGGBB, the same layout as SDL's RGB888 texture format.
using Rgb = uint32_t;

inline constexpr Rgb kBlack = 0x000000;
inline constexpr Rgb kLightGrey = 0xAAAAAA;  // text in the text modes
inline constexpr Rgb kWhite = 0xFFFFFF;      // text and set pixels in the graphics modes

struct NativeFrame {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row, `width` pixels a row

  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The frame is `dot_width_of(mode)` (machine/video_modes.h) pixels wide.
inline constexpr int kNativeHeight = 200;

// The colour a pixel of a graphics mode shows. Mode 1's colours 1 and 2 are used by no program
// of the suite; they show the cyan and magenta of the CGA's second palette.
Rgb colour_of_pixel(VideoMode mode, uint8_t colour_number);

// Renders the picture. The cursor is drawn only while the adapter shows it (during line input)
// and `cursor_lit` says the blink is in its lit phase: in the text modes as the CGA's underline
// (two scan lines) or, in insert mode, the lower half of the cell, in the graphics modes by
// inverting the cell (its lower half in insert mode).
void render_frame(const VideoState& video, bool cursor_lit, NativeFrame& frame);

// The top left frame pixel of the 8 x 8 cell the cursor stands in, in a frame `frame_width`
// pixels wide; none where the cursor stands outside the grid, where it shows nowhere.
struct CellCorner {
  int x = 0;
  int y = 0;
};
std::optional<CellCorner> cursor_cell(const VideoState& video, int frame_width);
NativeFrame render_frame(const VideoState& video, bool cursor_lit);

}  // namespace pq
