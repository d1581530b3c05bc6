#pragma once
// What the console does to the adapter's memory in each display mode: which cells and pixels a
// mode has, and how a character is drawn, rows are cleared and the text area scrolls. The
// Screen's rules decide when; these functions know where.

#include <cstdint>

#include "machine/machine_state.h"
#include "machine/video_modes.h"

namespace pq {

// Rows 1 to 24 scroll; row 25 never does.
inline constexpr int kLastScrollingRow = 24;

// The colour of text and set pixels: 3 in the 320-pixel mode, 1 in the 640-pixel mode.
inline uint8_t foreground_colour_of(VideoMode mode) { return mode == VideoMode::graphics320 ? 3 : 1; }

// Blanks rows first_row to last_row (1 to 25): blank cells, and colour 0 under them.
void clear_text_rows(VideoState& video, int first_row, int last_row);

// Draws a code's glyph in the cell at row, column (from 1). In a text mode the cell holds the
// code; in a graphics mode all 64 pixels of the cell are rewritten from the character ROM.
void draw_character(VideoState& video, int row, int column, uint8_t code);

// Rows 1 to 24 move up one row: row 1 is lost, row 24 becomes blank, row 25 stays.
void scroll_text_area(VideoState& video);

// Tells a watching monitor that the picture (or the cursor) changed, and wakes it if it sleeps.
void picture_changed(MachineState& machine);

}  // namespace pq
