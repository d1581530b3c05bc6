#include "monitor/window/native_frame.h"

#include "machine/character_rom.h"
#include "machine/video_modes.h"

namespace pq {
namespace {

constexpr int kCellSize = 8;
// The CGA's text cursor covers scan lines 6 and 7 of the 8-line cell; line input's insert mode
// makes it the lower half, lines 4 to 7.
constexpr int kUnderlineTop = 6;
constexpr int kLowerHalfTop = 4;

void render_text_cells(const VideoState& video, NativeFrame& frame) {
  const int columns = frame.width / kCellSize;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const uint8_t* glyph = kCharacterRom[video.cells[row][column]];
      for (int line = 0; line < kCellSize; ++line) {
        Rgb* out = &frame.pixels[static_cast<size_t>(row * kCellSize + line) * frame.width +
                                 column * kCellSize];
        for (int x = 0; x < kCellSize; ++x) out[x] = (glyph[line] & (0x80 >> x)) ? kLightGrey : kBlack;
      }
    }
  }
}

void render_pixels(const VideoState& video, NativeFrame& frame) {
  for (int y = 0; y < frame.height; ++y) {
    Rgb* out = &frame.pixels[static_cast<size_t>(y) * frame.width];
    for (int x = 0; x < frame.width; ++x) out[x] = colour_of_pixel(video.mode, video.pixels[y][x]);
  }
}

// The cell under the cursor, lines `top` to 7: lit in the text colour over the text modes'
// glyph, inverted in the graphics modes, where the adapter has no cursor of its own.
void render_cursor(const VideoState& video, NativeFrame& frame) {
  const std::optional<CellCorner> cell = cursor_cell(video, frame.width);
  if (!cell) return;
  const bool graphics = is_graphics_mode(video.mode);
  const int top = video.cursor_insert ? kLowerHalfTop : (graphics ? 0 : kUnderlineTop);
  const Rgb lit = graphics ? kWhite : kLightGrey;
  for (int line = top; line < kCellSize; ++line) {
    Rgb* out = &frame.pixels[static_cast<size_t>(cell->y + line) * frame.width + cell->x];
    for (int x = 0; x < kCellSize; ++x) {
      if (graphics) {
        out[x] = out[x] == kBlack ? lit : kBlack;
      } else {
        out[x] = lit;
      }
    }
  }
}

}  // namespace

std::optional<CellCorner> cursor_cell(const VideoState& video, int frame_width) {
  // The state lives in memory the programs write; a cursor outside the grid shows nowhere.
  const int row = video.cursor_row, column = video.cursor_column;
  if (row < 1 || row > kTextRows || column < 1 || column > frame_width / kCellSize) return std::nullopt;
  return CellCorner{(column - 1) * kCellSize, (row - 1) * kCellSize};
}

Rgb colour_of_pixel(VideoMode mode, uint8_t colour_number) {
  if (mode == VideoMode::graphics320) {
    switch (colour_number & 3) {
      case 0: return kBlack;
      case 1: return 0x55FFFF;
      case 2: return 0xFF55FF;
      default: return kWhite;
    }
  }
  return (colour_number & 1) ? kWhite : kBlack;
}

void render_frame(const VideoState& video, bool cursor_lit, NativeFrame& frame) {
  frame.width = dot_width_of(video.mode);
  frame.height = kNativeHeight;
  frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
  if (is_graphics_mode(video.mode)) {
    render_pixels(video, frame);
  } else {
    render_text_cells(video, frame);
  }
  if (video.cursor_shown && cursor_lit) render_cursor(video, frame);
}

NativeFrame render_frame(const VideoState& video, bool cursor_lit) {
  NativeFrame frame;
  render_frame(video, cursor_lit, frame);
  return frame;
}

}  // namespace pq
