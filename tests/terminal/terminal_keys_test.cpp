/*
 * Checks the translation of terminal keys to PC keystrokes with two tables, one for keys on their
 * own and one for keys that follow Escape. Each row builds a TerminalKey as the terminal would
 * deliver it, either a character or a curses key code, and names the result wanted. The loops run
 * each row through decode_key or alt_form and put the row's label or value in the failure message.
 */
#include "monitor/terminal/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

namespace pq {
namespace {

// The first field tells the two sorts apart: false for a character, true for a curses key code.
// They need it because the numbers overlap.
TerminalKey character(uint32_t c) { return {false, c, {}}; }
// The name matters for extended keys, whose numbers ncurses gives out at run time.
TerminalKey code(int key, std::string name = {}) {
  return {true, static_cast<uint32_t>(key), std::move(name)};
}

// `stroke` is the character code and then the scan code; it counts only when `kind` is a
// keystroke.
struct KeyCase {
  const char* what;
  TerminalKey key;
  DecodedKey::Kind kind;
  Keystroke stroke;
};

constexpr DecodedKey::Kind kStroke = DecodedKey::Kind::keystroke;

TEST(TerminalKeys, DecodeToThePcKeyboardsCodes) {
  // Shift changes the code and not the scan: "a" and "A" both have 0x1E. Keys without a character
  // have code 0 and are told apart by scan alone. Function keys come in blocks of twelve: F(13) is
  // Shift+F1, F(34) is Ctrl+F10 (34 - 24) and F(50) is Alt+F2 (50 - 48). The numbers above KEY_MAX
  // are arbitrary, so those rows show that the name, such as "kLFT5", decides.
  const KeyCase cases[] = {
      {"a", character('a'), kStroke, {'a', 0x1E}},
      {"A", character('A'), kStroke, {'A', 0x1E}},
      {"space", character(' '), kStroke, {' ', 0x39}},
      {"Enter", character('\r'), kStroke, {13, 28}},
      {"Ctrl+Enter", character('\n'), kStroke, {10, 28}},
      {"Tab", character('\t'), kStroke, {9, 15}},
      {"Backspace as DEL", character(127), kStroke, {8, 14}},
      {"Backspace as Ctrl+H", character(8), kStroke, {8, 14}},
      {"Ctrl+C", character(3), kStroke, {3, 0x2E}},
      {"Ctrl+]", character(29), kStroke, {29, 0x1B}},
      {"Ctrl+Space", character(0), kStroke, {0, 3}},
      {"e acute", character(U'\u00E9'), kStroke, {130, 0}},
      {"a character the code page lacks", character(U'\u20AC'), DecodedKey::Kind::nothing, {}},
      {"Up", code(KEY_UP), kStroke, {0, 72}},
      {"Shift+Up", code(KEY_SR), kStroke, {0, 72}},
      {"Down", code(KEY_DOWN), kStroke, {0, 80}},
      {"Left", code(KEY_LEFT), kStroke, {0, 75}},
      {"Right", code(KEY_RIGHT), kStroke, {0, 77}},
      {"Home", code(KEY_HOME), kStroke, {0, 71}},
      {"End", code(KEY_END), kStroke, {0, 79}},
      {"PgUp", code(KEY_PPAGE), kStroke, {0, 73}},
      {"PgDn", code(KEY_NPAGE), kStroke, {0, 81}},
      {"Ins", code(KEY_IC), kStroke, {0, 82}},
      {"Del", code(KEY_DC), kStroke, {0, 83}},
      {"keypad 5, Num Lock off", code(KEY_B2), kStroke, {0, 76}},
      {"keypad Enter", code(KEY_ENTER), kStroke, {13, 28}},
      {"Backspace key code", code(KEY_BACKSPACE), kStroke, {8, 14}},
      {"Shift+Tab", code(KEY_BTAB), kStroke, {0, 15}},
      {"F1", code(KEY_F(1)), kStroke, {0, 59}},
      {"F10", code(KEY_F(10)), kStroke, {0, 68}},
      {"Shift+F1", code(KEY_F(13)), kStroke, {0, 84}},
      {"Ctrl+F10", code(KEY_F(34)), kStroke, {0, 103}},
      {"Alt+F2", code(KEY_F(50)), kStroke, {0, 105}},
      {"Ctrl+Shift+F1", code(KEY_F(37)), DecodedKey::Kind::nothing, {}},
      {"Ctrl+Left", code(KEY_MAX + 1, "kLFT5"), kStroke, {0, 115}},
      {"Ctrl+Right", code(KEY_MAX + 2, "kRIT5"), kStroke, {0, 116}},
      {"Ctrl+Home", code(KEY_MAX + 3, "kHOM5"), kStroke, {0, 119}},
      {"Ctrl+End", code(KEY_MAX + 4, "kEND5"), kStroke, {0, 117}},
      {"Ctrl+PgDn", code(KEY_MAX + 5, "kNXT5"), kStroke, {0, 118}},
      {"Ctrl+PgUp", code(KEY_MAX + 6, "kPRV5"), kStroke, {0, 132}},
      {"Ctrl+Up, which the BIOS ignores", code(KEY_MAX + 7, "kUP5"), DecodedKey::Kind::nothing, {}},
      {"F11", code(KEY_F(11)), DecodedKey::Kind::press_break, {}},
      {"F12", code(KEY_F(12)), DecodedKey::Kind::leave, {}},
      {"Shift+F11", code(KEY_F(23)), DecodedKey::Kind::next_view, {}},
      {"Shift+F12", code(KEY_F(24)), DecodedKey::Kind::mark_dump, {}},
      {"resize", code(KEY_RESIZE), DecodedKey::Kind::resize, {}},
  };
  for (const KeyCase& c : cases) {
    const DecodedKey decoded = decode_key(c.key);
    EXPECT_EQ(decoded.kind, c.kind) << c.what;
    // Other kinds carry no keystroke to compare, so their rows leave it empty.
    if (c.kind != kStroke) continue;
    EXPECT_EQ(decoded.keystroke.code, c.stroke.code) << c.what;
    EXPECT_EQ(decoded.keystroke.scan, c.stroke.scan) << c.what;
  }
}

// An empty `scan` means that the pair has no Alt form. Case makes no difference, so "x" and "X"
// both give 0x2D, and the digits run from 120 for "1" to 129 for "0".
TEST(TerminalKeys, AKeyAfterEscapeIsAltWithItWhereThePcHasThatChord) {
  struct AltCase {
    TerminalKey key;
    std::optional<uint8_t> scan;
  };
  const AltCase cases[] = {
      {character('x'), 0x2D},
      {character('X'), 0x2D},
      {character('1'), 120},
      {character('0'), 129},
      {code(KEY_F(1)), 104},
      {character('['), std::nullopt},  // the start of a sequence ncurses did not know
      {character(27), std::nullopt},
      {code(KEY_UP), std::nullopt},
  };
  for (const AltCase& c : cases) {
    const std::optional<Keystroke> alt = alt_form(c.key);
    // This has to be an ASSERT: if only one side had a value, the lines below would read an empty
    // optional.
    ASSERT_EQ(alt.has_value(), c.scan.has_value()) << c.key.value;
    if (!alt) continue;
    // Code 0 marks a key without a character, so the scan code alone tells the program which chord
    // it was.
    EXPECT_EQ(alt->code, 0) << c.key.value;
    EXPECT_EQ(alt->scan, *c.scan) << c.key.value;
  }
}

}  // namespace
}  // namespace pq
