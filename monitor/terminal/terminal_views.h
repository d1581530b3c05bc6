#pragma once
// The ways the terminal can show the machine's screen, and which of them a terminal of a given
// size has room for.
//
// Braille patterns show 2 x 4 dots a cell, so the exact view gives every pixel a dot: 160 x 50
// cells for the 320-pixel screen (and the 40-column text screen, as its glyphs), 320 x 50 for
// the 640-pixel one. The common terminal of 80 x 24 or 80 x 25 gets the text grid instead,
// every character cell one terminal cell, or two across for the 40-column screens, so that
// those fill the 80 columns: text as characters, pixels as braille dots of several pixels. In
// 24 rows the grid's 25 rows still all show (terminal_picture.h says how).

#include <optional>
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
  exact,    // every pixel a braille dot, text included as its glyph's dots
  wide,     // the 40-column grid in 80 columns: a character cell two terminal cells across
  grid,     // the text grid, a character cell one terminal cell
  clipped,  // the text grid cut to a terminal too small for it
};

// The fewest terminal rows the text grid views take: 25 text rows, folded into 24.
inline constexpr int kFewestGridRows = 24;

// Terminal cells a view's picture takes of a mode before any fold: the exact view's braille,
// or the 25 rows of the text grid.
TerminalSize picture_size(VideoMode mode, TerminalView view);

// Terminal cells one character cell takes in a view: 4 x 2 in the exact view, 2 x 1 wide,
// 1 x 1 in the grid.
TerminalSize cell_size(TerminalView view);

// The terminal size that shows a mode exactly, with the status line below it.
TerminalSize exact_terminal_size(VideoMode mode);

// The views a terminal of this size has room for, the one it shows first at the front: the
// graphics modes every pixel where it can, the text modes their characters. Only the clipped
// view when none fits.
std::vector<TerminalView> views_that_fit(VideoMode mode, TerminalSize terminal);

// The view shown: the one the person chose for this mode where it fits, else the first that fits.
TerminalView view_to_show(VideoMode mode, TerminalSize terminal, std::optional<TerminalView> chosen);

// The view after `current` among those that fit, round again after the last.
TerminalView next_view(VideoMode mode, TerminalSize terminal, TerminalView current);

// The view's name on the status line: "exact view", "80-column view", "cut off".
std::string view_name(VideoMode mode, TerminalView view);

}  // namespace pq
