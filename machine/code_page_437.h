#pragma once
// Code page 437, the character set of the PC's adapter, as Unicode: the glyph ROM is built from
// fonts indexed by Unicode, and a monitor that shows the screen as text needs the same mapping.

#include <cstdint>

namespace pq {

// The Unicode character that code page 437 shows for a code. Codes 1 to 31 and 127 are the
// graphic symbols the adapter draws for them (a smiling face, card suits, arrows, a house).
// Code 0 shows as a blank cell and maps to the space; 255 is the no-break space.
char32_t unicode_of_cp437(uint8_t code);

}  // namespace pq
