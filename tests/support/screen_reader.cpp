/*
 * Turns the video state into strings of character codes, and such strings into text for failure
 * messages. screen_row chooses by mode: a text cell is already a code, while a graphics cell is
 * packed into eight bytes and looked up in a table made from the character ROM. The describing
 * functions work on the strings alone, so expected rows written by hand go through them just as
 * rows read from a machine do.
 */
#include "tests/support/screen_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include "machine/character_rom.h"
#include "machine/video_modes.h"

namespace pq::test {

namespace {

using Glyph = std::array<uint8_t, 8>;

// Several codes share a glyph (0, 32 and 255 are all blank); the printable ones win, so a blank
// cell reads as a space.
const std::map<Glyph, char>& glyph_codes() {
  // Built on the first call and shared by later ones, so the ROM is gone through once.
  static const std::map<Glyph, char> codes = [] {
    std::map<Glyph, char> table;
    auto add = [&table](int code) {
      Glyph glyph{};
      for (int y = 0; y < 8; ++y) glyph[static_cast<size_t>(y)] = kCharacterRom[code][y];
      // emplace leaves an entry that is already there, so the order of the two loops below decides
      // which code wins: 32 takes the blank glyph before 255 and 0 come to it.
      table.emplace(glyph, static_cast<char>(code));
    };
    for (int code = 32; code < 256; ++code) add(code);
    for (int code = 0; code < 32; ++code) add(code);
    return table;
  }();
  return codes;
}

Glyph cell_glyph(const MachineState& machine, int row, int column) {
  Glyph glyph{};
  for (int y = 0; y < 8; ++y) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      const bool set = machine.video.pixels[8 * row + y][8 * column + x] != 0;
      // The leftmost pixel is the top bit, to match the ROM's bytes: x = 0 sets 0x80, x = 7 sets
      // 0x01. Any colour but 0 counts as set.
      bits = static_cast<uint8_t>(bits | (set ? 0x80 >> x : 0));
    }
    glyph[static_cast<size_t>(y)] = bits;
  }
  return glyph;
}

char graphics_cell(const MachineState& machine, int row, int column) {
  const auto& codes = glyph_codes();
  const auto found = codes.find(cell_glyph(machine, row, column));
  return found == codes.end() ? kNoGlyph : found->second;
}

}  // namespace

std::string screen_row(const MachineState& machine, int row) {
  const VideoMode mode = machine.video.mode;
  const int columns = text_width_of(mode);
  std::string text(static_cast<size_t>(columns), ' ');
  for (int column = 0; column < columns; ++column) {
    text[static_cast<size_t>(column)] =
        is_graphics_mode(mode) ? graphics_cell(machine, row - 1, column)
                          : static_cast<char>(machine.video.cells[row - 1][column]);
  }
  return text;
}

std::vector<std::string> screen_rows(const MachineState& machine) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kTextRows; ++row) rows.push_back(screen_row(machine, row));
  return rows;
}

namespace {

std::string describe_row(int number, const std::string& row) {
  std::string out = (number < 10 ? " " : "") + std::to_string(number) + "|";
  for (char c : row) {
    // Where char is signed, code 201 would be negative without this cast and would print as a
    // wrong number.
    const auto code = static_cast<unsigned char>(c);
    out += (code >= 32 && code < 127) ? std::string(1, c) : "{" + std::to_string(code) + "}";
  }
  return out + "|\n";
}

}  // namespace

std::string describe_screen(const std::vector<std::string>& rows) {
  std::string out;
  for (size_t i = 0; i < rows.size(); ++i) out += describe_row(static_cast<int>(i + 1), rows[i]);
  return out;
}

std::string describe_differences(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  std::string out;
  // The longer screen sets the count, so a missing or extra row is shown as a difference, with
  // "(none)" for the side that lacks it.
  const size_t rows = std::max(actual.size(), expected.size());
  for (size_t i = 0; i < rows; ++i) {
    const std::string a = i < actual.size() ? actual[i] : "(none)";
    const std::string e = i < expected.size() ? expected[i] : "(none)";
    if (a == e) continue;
    out += "row " + std::to_string(i + 1) + " is\n" + describe_row(static_cast<int>(i + 1), a) +
           "but should be\n" + describe_row(static_cast<int>(i + 1), e);
  }
  return out;
}

}  // namespace pq::test
