#pragma once
// The text in which `print_number` writes a number: a sign place (a blank, or "-" for a negative
// number), the digits, and one trailing blank.

#include <cstdint>

#include "console/text.h"

namespace pq {

// A 16-bit integer: its decimal digits, no leading zeros. 132 gives " 132 ".
Text integer_number_text(int16_t value);

// A single-precision real, rounded to 7 significant digits with trailing zeros dropped, in fixed
// form (" .5 ", " 123.25 "), or in exponent form (" 1.234568E+07 ", " 1E-08 ") when its digits
// would reach more than 7 places before the point or more than 7 after it. A value that is not
// finite has no text: error 6.
Text real_number_text(float value);

}  // namespace pq
