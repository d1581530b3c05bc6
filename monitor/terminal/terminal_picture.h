#pragma once
// The machine's screen as a grid of terminal cells, and which view of it a terminal of a given
// size can show.
//
// Text is one terminal cell per character cell, in every mode. Pixels are braille patterns,
// whose 2 x 4 dots a cell can show each pixel exactly: mode 1's 320 x 200 takes 160 x 50
// cells and mode 2's 640 x 200 takes 320 x 50. A terminal too small for that shows the
// reduced view: the text grid, where a cell that is no character shows its pixels at a
// quarter across and half down, a dot for every 4 x 2 pixels of which any is set, so that thin
// lines and small dots stay visible.

#include <string>
#include <vector>

#include "machine/machine_state.h"

namespace pq {

struct TerminalSize {
  int columns = 0;
  int rows = 0;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

enum class TerminalView {
  exact,    // text modes: the text grid; graphics modes: every pixel a braille dot
  reduced,  // graphics modes: the text grid, pixels at a quarter across and half down
  clipped,  // the text grid, cut to a terminal smaller than it
};

// Terminal cells the picture of a mode takes in a view.
TerminalSize picture_size(VideoMode mode, TerminalView view);

// The terminal size that shows a mode exactly with the status line below it.
TerminalSize exact_terminal_size(VideoMode mode);

// The best view that fits: exact where the picture fits, else the text grid, cut where even
// that does not fit.
TerminalView choose_view(VideoMode mode, TerminalSize terminal);

struct TerminalPicture {
  TerminalSize size;
  std::vector<char32_t> cells;  // row by row

  char32_t at(int column, int row) const {
    return cells[static_cast<size_t>(row) * size.columns + column];
  }
};

// The picture of the screen in a view (clipped renders the whole text grid; the terminal cuts
// it). The hardware cursor is not part of it.
void render_picture(const VideoState& video, TerminalView view, TerminalPicture& picture);

// The terminal cell where the character cell at `row`, `column` (from 0) begins in a view.
TerminalSize cell_origin(VideoMode mode, TerminalView view, int row, int column);

// The braille pattern of 2 x 4 dots (bit `y * 2 + x`, x across, y down), a space for none.
char32_t braille_of(unsigned dots);

// What the status line says: the view, the size that shows the exact picture when this one is
// not, and the monitor's own keys.
std::string status_text(VideoMode mode, TerminalView view, bool programs_ended);

// The monitor's own keys, named on the status line and in --help.
inline constexpr const char* kTerminalBreakKey = "F11";
inline constexpr const char* kTerminalLeaveKey = "F12";
inline constexpr const char* kTerminalDumpKey = "Shift+F12";

}  // namespace pq
