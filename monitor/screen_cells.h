#pragma once
// What each character cell of the screen shows, for the monitors that show the screen as text
// (the headless dump, the terminal). A text mode keeps each cell's code; a graphics mode keeps
// only pixels, so a cell there is a character when its 64 pixels are exactly that character's
// glyph in the character ROM.

#include <cstdint>

#include "machine/machine_state.h"
#include "machine/video_modes.h"

namespace pq {


enum class CellShows {
  blank,      // a graphics cell with no pixel set
  character,  // `code`'s glyph
  pixels,     // a graphics cell whose pixels are no glyph
};

struct CellContent {
  CellShows shows = CellShows::blank;
  uint8_t code = 0;  // for `character`: the lowest code with that glyph
};

// The cell at `row` 0 to 24, `column` 0 to the text width less one.
CellContent cell_content(const VideoState& video, int row, int column);

// The character a code shows as: code 0 shows nothing and is a space, every other code its
// code page 437 character.
char32_t character_of_code(uint8_t code);

}  // namespace pq
