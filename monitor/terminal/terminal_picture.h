#pragma once
// The machine's screen as terminal cells in one of the views of terminal_views.h.
//
// The exact view draws every pixel as a braille dot, characters too (a character is the dots of
// its glyph, 4 x 2 cells), so it shows what the window shows. The grid views show a character
// cell whose pixels are exactly a glyph as its character: in the grid as itself, in the wide
// view as two columns (letters, digits and signs in their fullwidth forms, box lines drawn on
// through the second column, blocks doubled, other characters followed by a blank); every other
// cell as braille dots that stand for several pixels each, a dot where any of them is set, so
// that thin lines and single blocks stay visible.
//
// A terminal too short for the 25 text rows and the status line leaves out blank rows of the
// screen, the lowest first, and never the row where line input waits: one in 25 rows, two in
// 24, so that every row that shows anything is there and the status line has its row. A
// screen in 24 rows with no blank row at all shows its last two text rows together in the
// last terminal row, as braille dots twice as tall.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/machine_state.h"
#include "monitor/terminal/terminal_views.h"

namespace pq {

// A cell that is the right half of the wide character in the cell before it.
inline constexpr char32_t kRightHalf = 0;

struct TerminalPicture {
  TerminalView view = TerminalView::grid;
  VideoMode mode = VideoMode::text80;
  TerminalSize size;
  std::vector<char32_t> cells;  // row by row
  // The terminal row where each of the screen's text rows begins; -1 for a row left out.
  std::array<int, kTextRows> text_row_at{};

  char32_t at(int column, int row) const {
    return cells[static_cast<size_t>(row) * size.columns + column];
  }
};

// The picture of the screen in `mode` in a view for a terminal of `terminal`'s size (which
// decides the fold; the clipped picture is the whole grid, and the terminal cuts it). The
// programs may switch modes while it renders, so the caller reads the mode once and the picture
// is made for it; a frame torn by the switch is drawn again at the next change. The hardware
// cursor is not part of it, but its row is never left out.
void render_picture(const VideoState& video, VideoMode mode, TerminalView view, TerminalSize terminal,
                    TerminalPicture& picture);

// The terminal cell where the character cell at `row`, `column` (from 0) begins; none for a
// row left out.
std::optional<TerminalSize> cell_origin(const TerminalPicture& picture, int row, int column);

// The braille pattern of 2 x 4 dots (bit `y * 2 + x`, x across, y down), a space for none.
char32_t braille_of(unsigned dots);

// What a character shows as in the wide view's two columns; `right` is kRightHalf where `left`
// is a wide character that takes both.
struct WideForm {
  char32_t left;
  char32_t right;
  friend bool operator==(const WideForm&, const WideForm&) = default;
};
WideForm wide_form(uint8_t code);

}  // namespace pq
