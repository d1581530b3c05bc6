/*
 * Maps a code page 437 byte to its Unicode character, with tables for the two ends of the range
 * and the code itself for the ASCII part between them.
 */
#include "machine/code_page_437.h"

namespace pq {
namespace {

// Codes 0 to 31: the symbols the adapter draws for the control codes.
constexpr char32_t kLowSymbols[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

// Codes 128 to 255: accented letters, box drawing, shades and blocks, Greek and mathematics.
constexpr char32_t kHighHalf[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

}  // namespace

// Gives a character for each of the 256 codes, control codes included: 13 comes back as a note
// sign, not as a carriage return, so a caller that wants the control's effect must sort it out
// first.
char32_t unicode_of_cp437(uint8_t code) {
  if (code < 32) return kLowSymbols[code];
  if (code == 127) return U'⌂';
  if (code < 127) return code;
  // Only 128 to 255 get here, so the index runs from 0 to 127: code 225 reads entry 97, the sharp
  // s.
  return kHighHalf[code - 128];
}

}  // namespace pq
