// The generated character ROM and the code page 437 table it was built from.
#include "machine/character_rom.h"

#include <gtest/gtest.h>

#include <array>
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

TEST(CharacterRom, LettersDiffer) {
  std::set<Glyph> glyphs;
  for (int code = 'A'; code <= 'Z'; ++code) glyphs.insert(glyph(code));
  for (int code = 'a'; code <= 'z'; ++code) glyphs.insert(glyph(code));
  EXPECT_EQ(glyphs.size(), 52u);
}

TEST(CharacterRom, DoubleLinesAreNotSingleLines) {
  // Fonts without double-line box drawing list their single lines for them; the frames of the
  // programs need the real double lines.
  const std::pair<int, int> single_and_double[] = {
      {179, 186}, {196, 205}, {218, 201}, {191, 187}, {192, 200}, {217, 188}, {24, 30}, {25, 31},
  };
  for (auto [single, twin] : single_and_double) {
    EXPECT_NE(glyph(single), glyph(twin)) << single << " and " << twin;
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
