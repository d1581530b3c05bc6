/*
 * Tells what one screen cell shows. In a text mode the stored code is the answer; in a graphics
 * mode the cell's 64 pixels are packed into one integer and looked up in a table packed the same
 * way from the character ROM. Colour is lost on the way, since any nonzero pixel counts as set.
 */
#include "monitor/screen_cells.h"

#include <unordered_map>

#include "machine/character_rom.h"
#include "machine/code_page_437.h"

namespace pq {
namespace {

using Glyph = uint64_t;  // the 8 rows of a cell, top row in the most significant byte

Glyph glyph_of_code(int code) {
  Glyph glyph = 0;
  for (int row = 0; row < 8; ++row) glyph = (glyph << 8) | kCharacterRom[code][row];
  return glyph;
}

// Each glyph of the character ROM with the lowest code that has it.
const std::unordered_map<Glyph, uint8_t>& codes_by_glyph() {
  static const std::unordered_map<Glyph, uint8_t> table = [] {
    std::unordered_map<Glyph, uint8_t> codes;
    // Counts down so that the lowest code is stored last: if codes 5 and 200 shared a glyph, 5
    // would replace 200.
    for (int code = 255; code >= 0; --code) codes[glyph_of_code(code)] = static_cast<uint8_t>(code);
    return codes;
  }();
  return table;
}

Glyph glyph_of_cell(const VideoState& video, int row, int column) {
  Glyph glyph = 0;
  for (int y = row * 8; y < row * 8 + 8; ++y) {
    for (int x = column * 8; x < column * 8 + 8; ++x) {
      glyph = (glyph << 1) | (video.pixels[y][x] != 0 ? 1u : 0u);
    }
  }
  return glyph;
}

}  // namespace

CellContent cell_content(const VideoState& video, int row, int column) {
  if (!is_graphics_mode(video.mode)) return {CellShows::character, video.cells[row][column]};
  const Glyph glyph = glyph_of_cell(video, row, column);
  // Tested before the lookup, where a ROM glyph without pixels would turn a blank cell into a
  // character.
  if (glyph == 0) return {};
  const auto& codes = codes_by_glyph();
  auto found = codes.find(glyph);
  if (found == codes.end()) return {CellShows::pixels, 0};
  return {CellShows::character, found->second};
}

char32_t character_of_code(uint8_t code) { return code == 0 ? U' ' : unicode_of_cp437(code); }

}  // namespace pq
