#pragma once
// What the whole terminal shows: the picture from its top left corner, cut to the terminal,
// and the status line below it (or on the last row, see `status_row`), with the place of the
// hardware cursor while line input shows it.

#include <optional>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "monitor/terminal/terminal_picture.h"

namespace pq {

// How a cell is coloured. The screen's own colours are set, never left to the terminal's
// theme, so that a light theme shows the poster as it is: black behind, light grey text in the
// text modes and white in the graphics modes.
enum class CellStyle : uint8_t {
  outside,          // beyond the picture: the terminal's own colours
  screen_text,      // light grey on black
  screen_graphics,  // white on black
  status,           // the status line, in reverse video
};

struct FrameCell {
  char32_t character = U' ';  // kRightHalf: the right half of the wide character before it
  CellStyle style = CellStyle::outside;
  friend bool operator==(const FrameCell&, const FrameCell&) = default;
};

struct FrameCursor {
  int column = 0;
  int row = 0;
  bool insert = false;  // line input's insert mode: a block instead of the underline
  friend bool operator==(const FrameCursor&, const FrameCursor&) = default;
};

struct TerminalFrame {
  TerminalSize size;
  std::vector<FrameCell> cells;  // row by row
  std::optional<FrameCursor> cursor;

  const FrameCell& at(int column, int row) const {
    return cells[static_cast<size_t>(row) * size.columns + column];
  }
};

// The status line goes on the row below the picture where the terminal has one. A terminal
// just as tall as the picture gives it the last row while the picture leaves that row blank;
// a terminal that cuts the picture off gives it the last row always, since it says so.
std::optional<int> status_row(const TerminalPicture& picture, TerminalSize terminal);

TerminalFrame compose_frame(const VideoState& video, const TerminalPicture& picture,
                            TerminalSize terminal, const std::string& status);

}  // namespace pq
