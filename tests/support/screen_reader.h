#pragma once
// Reads the machine's screen back as rows of character codes, in every mode: the text modes
// from their cells, the graphics modes by matching each 8 x 8 cell against the character ROM.

#include <string>
#include <vector>

#include "machine/machine_state.h"

namespace pq::test {

// A cell of a graphics screen whose pixels are no glyph of the ROM reads as this code. (Code 0's
// glyph is blank, and a blank cell reads as 32, so no matched cell gives it.)
inline constexpr char kNoGlyph = '\0';

// The 25 rows of the screen, each as many codes wide as the mode has columns.
std::vector<std::string> screen_rows(const MachineState& machine);

// One row, counted from 1.
std::string screen_row(const MachineState& machine, int row);

// The rows as readable lines for a failure message: codes 32 to 126 as they are, every other
// code as {n}.
std::string describe_screen(const std::vector<std::string>& rows);

// The rows in which two screens differ, each shown both ways as describe_screen shows it; empty
// when they are the same.
std::string describe_differences(const std::vector<std::string>& actual, const std::vector<std::string>& expected);

}  // namespace pq::test
