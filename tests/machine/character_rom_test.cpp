// The generated character ROM and the code page 437 table it was built from.
#include "machine/character_rom.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "machine/code_page_437.h"

namespace pq {
namespace {

using Glyph = std::array<uint8_t, 8>;

Glyph glyph(int code) {
  Glyph rows{};
  for (int i = 0; i < 8; ++i) rows[static_cast<size_t>(i)] = kCharacterRom[code][i];
  return rows;
}

TEST(CharacterRom, BlankAndSolidCells) {
  const struct {
    int code;
    Glyph rows;
  } cases[] = {
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {32, {0, 0, 0, 0, 0, 0, 0, 0}},
      {255, {0, 0, 0, 0, 0, 0, 0, 0}},
      {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // full block
      {220, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},              // lower half
      {223, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},              // upper half
      {221, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},  // left half
      {222, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},  // right half
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(glyph(c.code), c.rows);
  }
}

TEST(CharacterRom, EveryOtherCodeHasAGlyph) {
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    EXPECT_NE(glyph(code), Glyph{}) << "code " << code;
  }
}

TEST(CharacterRom, NoTwoCodesShareAGlyph) {
  // Fonts let one glyph stand for several characters (a single-line corner for the double one,
  // an arrow for a triangle, a sharp s for alpha); every code must have a glyph of its own.
  std::map<Glyph, int> code_of;
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    auto [where, added] = code_of.emplace(glyph(code), code);
    EXPECT_TRUE(added) << "codes " << where->second << " and " << code << " look the same";
  }
}

TEST(CodePage437, UnicodeOfCodes) {
  const struct {
    uint8_t code;
    char32_t expected;
  } cases[] = {
      {0, U' '},   {1, U'☺'},  {3, U'♥'},  {7, U'•'},    {13, U'♪'},   {27, U'←'}, {31, U'▼'},
      {32, U' '},  {65, U'A'}, {126, U'~'}, {127, U'⌂'}, {128, U'Ç'},  {176, U'░'}, {186, U'║'},
      {201, U'╔'}, {205, U'═'}, {219, U'█'}, {224, U'α'}, {254, U'■'}, {255, U'\u00A0'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.code});
    EXPECT_EQ(unicode_of_cp437(c.code), c.expected);
  }
}

TEST(CodePage437, CodesOneTo255AreDistinct) {
  std::set<char32_t> characters;
  for (int code = 1; code < 256; ++code) characters.insert(unicode_of_cp437(static_cast<uint8_t>(code)));
  EXPECT_EQ(characters.size(), 255u);
}

}  // namespace
}  // namespace pq
