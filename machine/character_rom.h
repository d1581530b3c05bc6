#pragma once
// The adapter's character generator: the code page 437 glyph of every code in an 8 x 8 cell.
// Row 0 is the top line of the cell; in each row the most significant bit is the leftmost
// pixel. The table is generated at build time from Debian's console fonts.

#include <cstdint>

namespace pq {

extern const uint8_t kCharacterRom[256][8];

}  // namespace pq
