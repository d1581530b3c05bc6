// The PC keystroke of every key that the programs and their line input rely on.
#include "monitor/window/pc_key_map.h"

#include <gtest/gtest.h>

#include "tests/window/case_name.h"

namespace pq {
namespace {

// Checks map_key with a table of key presses, each giving the physical key, the symbol the host's
// layout puts on it and the modifiers held, against the role and keystroke expected. One
// parameterised test runs once per row and compares the role first, then code and scan for the
// roles that carry them. The modifier constants here only shorten the rows; rarer combinations are
// written out in place. A separate test at the end covers key_modifiers_of, which turns SDL's
// modifier mask into the KeyModifiers that map_key takes.
constexpr KeyModifiers kPlain{};
// Designated initialisers must name the fields in the order KeyModifiers declares them, and those
// left out keep their defaults.
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
// Shift makes no difference to Ctrl+C, which stays 3, but it is needed to reach 30 and 31 on the 6
// and minus keys, and it turns Ctrl+B from code 2 into Break.
constexpr KeyModifiers kCtrlShift{.shift = true, .ctrl = true};
// Stands for the left Alt only. The right Alt is a flag of its own and has its own row, right
// Alt+X, which must give scan 45 with code 0 as well.
constexpr KeyModifiers kAlt{.left_alt = true};
constexpr KeyModifiers kCaps{.caps_lock = true};
// For letters the two cancel, so the A key gives 'a' again.
constexpr KeyModifiers kCapsShift{.shift = true, .caps_lock = true};
constexpr KeyModifiers kNumLock{.num_lock = true};
// Shift reverses Num Lock on the keypad: key 7 gives '7' with Num Lock alone, but code 0 and scan
// 71, the Home key, with both.
constexpr KeyModifiers kNumLockShift{.shift = true, .num_lock = true};

// One key press and what it must become. The role decides how much of the row counts: for roles
// such as none, break_key or screenshot the code and scan are fillers and are not compared.
struct KeyCase {
  const char* what;
  // The position on the keyboard, named after the US layout: the key at SDL_SCANCODE_A shows Q on
  // an AZERTY keyboard.
  SDL_Scancode key;
  SDL_Keycode layout_key;  // what the host's layout shows on the key
  KeyModifiers modifiers;
  KeyRole role;
  // The character or control code, 0 for keys without one. For an Alt+keypad digit it is the digit
  // itself, such as 6.
  int code;
  // Usually the key's own scan code, but some combinations have another: Left is 75 and Ctrl+Left
  // 115, 1 is 2 and Alt+1 is 120.
  int scan;
};

constexpr KeyRole kKey = KeyRole::keystroke;
// For characters typed on the main keys without Ctrl or Alt. Keypad characters, Enter, Tab and
// other control codes use kKey instead, even where the code is printable, as with '7' under Num
// Lock.
constexpr KeyRole kTypes = KeyRole::character;

// Function keys run in blocks of ten: F1 to F10 are 59 to 68, so Alt+F10 at 113 puts Alt+F1 at
// 104. Ctrl with a letter gives its place in the alphabet, so C is 3. On other layouts the letter
// shown decides both values: Ctrl with Q on the A key is code 17 and scan 16, not 30. A symbol
// outside ASCII falls back to the key's position, so the Cyrillic 0x0441 on the C key still gives
// 3 and 46. An ASCII sign does not fall back: the comma on AZERTY's M key stores nothing rather
// than Ctrl+M.
const KeyCase kKeyCases[] = {
    // Letters: Shift and Caps Lock each turn the case, together they cancel.
    {"a", SDL_SCANCODE_A, SDLK_a, kPlain, kTypes, 'a', 30},
    {"Shift+A", SDL_SCANCODE_A, SDLK_a, kShift, kTypes, 'A', 30},
    {"Caps Lock a", SDL_SCANCODE_A, SDLK_a, kCaps, kTypes, 'A', 30},
    {"Caps Lock Shift+a", SDL_SCANCODE_A, SDLK_a, kCapsShift, kTypes, 'a', 30},
    {"z", SDL_SCANCODE_Z, SDLK_z, kPlain, kTypes, 'z', 44},
    {"Shift+Q", SDL_SCANCODE_Q, SDLK_q, kShift, kTypes, 'Q', 16},
    // Digits and signs: Caps Lock leaves them alone.
    {"1", SDL_SCANCODE_1, SDLK_1, kPlain, kTypes, '1', 2},
    {"Shift+1", SDL_SCANCODE_1, SDLK_1, kShift, kTypes, '!', 2},
    {"Caps Lock 1", SDL_SCANCODE_1, SDLK_1, kCaps, kTypes, '1', 2},
    {"Shift+2", SDL_SCANCODE_2, SDLK_2, kShift, kTypes, '@', 3},
    {"Shift+6", SDL_SCANCODE_6, SDLK_6, kShift, kTypes, '^', 7},
    {"0", SDL_SCANCODE_0, SDLK_0, kPlain, kTypes, '0', 11},
    {"Shift+0", SDL_SCANCODE_0, SDLK_0, kShift, kTypes, ')', 11},
    {"Shift+-", SDL_SCANCODE_MINUS, SDLK_MINUS, kShift, kTypes, '_', 12},
    {"=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, kPlain, kTypes, '=', 13},
    {"Shift+;", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, kShift, kTypes, ':', 39},
    {"'", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, kPlain, kTypes, '\'', 40},
    {"Shift+'", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, kShift, kTypes, '"', 40},
    {",", SDL_SCANCODE_COMMA, SDLK_COMMA, kPlain, kTypes, ',', 51},
    {"Shift+.", SDL_SCANCODE_PERIOD, SDLK_PERIOD, kShift, kTypes, '>', 52},
    {"Shift+/", SDL_SCANCODE_SLASH, SDLK_SLASH, kShift, kTypes, '?', 53},
    {"\\", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, kPlain, kTypes, '\\', 43},
    {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, kPlain, kTypes, ' ', 57},
    // The keys that give control characters.
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kPlain, kKey, 13, 28},
    {"Shift+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kShift, kKey, 13, 28},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, kPlain, kKey, 13, 28},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, kCtrl, kKey, 10, 28},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kPlain, kKey, 8, 14},
    {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, kCtrl, kKey, 127, 14},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, kPlain, kKey, 9, 15},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, kShift, kKey, 0, 15},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kPlain, kKey, 27, 1},
    // Ctrl with letters is 1 to 26; the line input's control keys.
    {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, kCtrl, kKey, 1, 30},
    {"Ctrl+B", SDL_SCANCODE_B, SDLK_b, kCtrl, kKey, 2, 48},
    {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, kCtrl, kKey, 3, 46},
    {"Ctrl+E", SDL_SCANCODE_E, SDLK_e, kCtrl, kKey, 5, 18},
    {"Ctrl+F", SDL_SCANCODE_F, SDLK_f, kCtrl, kKey, 6, 33},
    {"Ctrl+K", SDL_SCANCODE_K, SDLK_k, kCtrl, kKey, 11, 37},
    {"Ctrl+L", SDL_SCANCODE_L, SDLK_l, kCtrl, kKey, 12, 38},
    {"Ctrl+N", SDL_SCANCODE_N, SDLK_n, kCtrl, kKey, 14, 49},
    {"Ctrl+R", SDL_SCANCODE_R, SDLK_r, kCtrl, kKey, 18, 19},
    {"Ctrl+Z", SDL_SCANCODE_Z, SDLK_z, kCtrl, kKey, 26, 44},
    {"Ctrl+Shift+C", SDL_SCANCODE_C, SDLK_c, kCtrlShift, kKey, 3, 46},
    {"Ctrl+]", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, kCtrl, kKey, 29, 27},
    {"Ctrl+\\", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, kCtrl, kKey, 28, 43},
    {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, kCtrl, kKey, 27, 26},
    {"Ctrl+^", SDL_SCANCODE_6, SDLK_6, kCtrlShift, kKey, 30, 7},
    {"Ctrl+_", SDL_SCANCODE_MINUS, SDLK_MINUS, kCtrlShift, kKey, 31, 12},
    {"Ctrl+2", SDL_SCANCODE_2, SDLK_2, kCtrl, kKey, 0, 3},
    {"Ctrl+1 stores nothing", SDL_SCANCODE_1, SDLK_1, kCtrl, KeyRole::none, 0, 0},
    // Keys without a character: code 0 and the scan code.
    {"Up", SDL_SCANCODE_UP, SDLK_UP, kPlain, kKey, 0, 72},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, kPlain, kKey, 0, 80},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kPlain, kKey, 0, 75},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kPlain, kKey, 0, 77},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, kPlain, kKey, 0, 71},
    {"End", SDL_SCANCODE_END, SDLK_END, kPlain, kKey, 0, 79},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kPlain, kKey, 0, 73},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kPlain, kKey, 0, 81},
    {"Ins", SDL_SCANCODE_INSERT, SDLK_INSERT, kPlain, kKey, 0, 82},
    {"Del", SDL_SCANCODE_DELETE, SDLK_DELETE, kPlain, kKey, 0, 83},
    {"Shift+Del", SDL_SCANCODE_DELETE, SDLK_DELETE, kShift, kKey, 0, 83},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, kCtrl, kKey, 0, 115},
    {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, kCtrl, kKey, 0, 116},
    {"Ctrl+End", SDL_SCANCODE_END, SDLK_END, kCtrl, kKey, 0, 117},
    {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kCtrl, kKey, 0, 118},
    {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, kCtrl, kKey, 0, 119},
    {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kCtrl, kKey, 0, 132},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, kPlain, kKey, 0, 59},
    {"F5", SDL_SCANCODE_F5, SDLK_F5, kPlain, kKey, 0, 63},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, kPlain, kKey, 0, 68},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, kShift, kKey, 0, 84},
    {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, kCtrl, kKey, 0, 94},
    {"Alt+F10", SDL_SCANCODE_F10, SDLK_F10, kAlt, kKey, 0, 113},
    // Alt with letters and digits.
    {"Alt+A", SDL_SCANCODE_A, SDLK_a, kAlt, kKey, 0, 30},
    {"Alt+Shift+A", SDL_SCANCODE_A, SDLK_a, {.shift = true, .left_alt = true}, kKey, 0, 30},
    {"Alt+Ctrl+A goes by Alt", SDL_SCANCODE_A, SDLK_a, {.ctrl = true, .left_alt = true}, kKey, 0, 30},
    {"Alt+M", SDL_SCANCODE_M, SDLK_m, kAlt, kKey, 0, 50},
    {"right Alt+X", SDL_SCANCODE_X, SDLK_x, {.right_alt = true}, kKey, 0, 45},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, kAlt, kKey, 0, 120},
    {"Alt+9", SDL_SCANCODE_9, SDLK_9, kAlt, kKey, 0, 128},
    {"Alt+0", SDL_SCANCODE_0, SDLK_0, kAlt, kKey, 0, 129},
    {"Alt+-", SDL_SCANCODE_MINUS, SDLK_MINUS, kAlt, kKey, 0, 130},
    {"Alt+=", SDL_SCANCODE_EQUALS, SDLK_EQUALS, kAlt, kKey, 0, 131},
    {"Alt+; stores nothing", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, kAlt, KeyRole::none, 0, 0},
    // The keypad: Num Lock chooses digits or cursor keys, Shift turns it round.
    {"keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, kPlain, kKey, 0, 71},
    {"keypad 7 Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, kNumLock, kKey, '7', 71},
    {"keypad 7 Num Lock Shift", SDL_SCANCODE_KP_7, SDLK_KP_7, kNumLockShift, kKey, 0, 71},
    {"keypad 7 Shift", SDL_SCANCODE_KP_7, SDLK_KP_7, kShift, kKey, '7', 71},
    {"keypad 8", SDL_SCANCODE_KP_8, SDLK_KP_8, kPlain, kKey, 0, 72},
    {"keypad 2 Num Lock", SDL_SCANCODE_KP_2, SDLK_KP_2, kNumLock, kKey, '2', 80},
    {"keypad 3", SDL_SCANCODE_KP_3, SDLK_KP_3, kPlain, kKey, 0, 81},
    {"keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, kPlain, kKey, 0, 76},
    {"keypad 5 Num Lock Shift", SDL_SCANCODE_KP_5, SDLK_KP_5, kNumLockShift, kKey, 0, 76},
    {"keypad 5 Num Lock", SDL_SCANCODE_KP_5, SDLK_KP_5, kNumLock, kKey, '5', 76},
    {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, kPlain, kKey, 0, 82},
    {"keypad .", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kPlain, kKey, 0, 83},
    {"keypad . Num Lock", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNumLock, kKey, '.', 83},
    {"Ctrl+keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, kCtrl, kKey, 0, 119},
    {"Ctrl+keypad 3 Num Lock", SDL_SCANCODE_KP_3, SDLK_KP_3, {.ctrl = true, .num_lock = true}, kKey, 0, 118},
    {"keypad +", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kPlain, kKey, '+', 78},
    {"keypad -", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, kNumLock, kKey, '-', 74},
    {"keypad *", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, kPlain, kKey, '*', 55},
    {"Alt+keypad 6 types a code", SDL_SCANCODE_KP_6, SDLK_KP_6, kAlt, KeyRole::alt_keypad_digit, 6, 0},
    // Break, and the monitor's own keys, which the programs never see.
    {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl, KeyRole::break_key, 0, 0},
    {"Ctrl+Scroll Lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, kCtrl, KeyRole::break_key, 0, 0},
    {"Ctrl+Shift+B", SDL_SCANCODE_B, SDLK_b, kCtrlShift, KeyRole::break_key, 0, 0},
    {"Pause alone", SDL_SCANCODE_PAUSE, SDLK_PAUSE, kPlain, KeyRole::none, 0, 0},
    {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kShift, KeyRole::none, 0, 0},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, kPlain, KeyRole::toggle_full_screen, 0, 0},
    {"Ctrl+F11", SDL_SCANCODE_F11, SDLK_F11, kCtrl, KeyRole::toggle_full_screen, 0, 0},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, kPlain, KeyRole::screenshot, 0, 0},
    {"Alt+F12", SDL_SCANCODE_F12, SDLK_F12, kAlt, KeyRole::screenshot, 0, 0},
    // Other layouts: Ctrl and Alt go by the letter the layout shows on the key.
    {"AZERTY Ctrl+Q at the A key", SDL_SCANCODE_A, SDLK_q, kCtrl, kKey, 17, 16},
    {"AZERTY Ctrl+M at the ; key", SDL_SCANCODE_SEMICOLON, SDLK_m, kCtrl, kKey, 13, 50},
    {"AZERTY Ctrl+, at the M key", SDL_SCANCODE_M, SDLK_COMMA, kCtrl, KeyRole::none, 0, 0},
    {"German Alt+Z at the Y key", SDL_SCANCODE_Y, SDLK_z, kAlt, kKey, 0, 44},
    {"Russian Ctrl+C at the C key", SDL_SCANCODE_C, 0x0441, kCtrl, kKey, 3, 46},
    {"AZERTY Ctrl+2 (é)", SDL_SCANCODE_2, 0x00E9, kCtrl, kKey, 0, 3},
};

// Lets GoogleTest name the row in a failure rather than dump the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.what; }

class PcKeyMapTest : public testing::TestWithParam<KeyCase> {};

TEST_P(PcKeyMapTest, GivesTheBiosKeystroke) {
  const KeyCase& c = GetParam();
  MappedKey mapped = map_key(c.key, c.layout_key, c.modifiers);
  // Stops the row here on a wrong role, since the code and scan of another role would only add
  // misleading failures.
  ASSERT_EQ(mapped.role, c.role) << c.what;
  // Only these three roles have a keystroke to compare. A new role that carries one must be added
  // here, or its rows would pass with any code and scan.
  if (c.role == KeyRole::keystroke || c.role == KeyRole::character ||
      c.role == KeyRole::alt_keypad_digit) {
    EXPECT_EQ(mapped.keystroke.code, c.code) << c.what;
    EXPECT_EQ(mapped.keystroke.scan, c.scan) << c.what;
  }
}

// Takes every row of the table, so a new row becomes a test without further changes.
INSTANTIATE_TEST_SUITE_P(Keys, PcKeyMapTest, testing::ValuesIn(kKeyCases), CaseName());

TEST(KeyModifiersTest, ReadsSdlModifierState) {
  // Takes Shift from the left and Ctrl from the right, so a flag that looked at one side only
  // would fail. The cast is needed because joining SDL's enum values with | gives an int.
  KeyModifiers m = key_modifiers_of(static_cast<SDL_Keymod>(KMOD_LSHIFT | KMOD_RCTRL | KMOD_NUM));
  EXPECT_TRUE(m.shift);
  EXPECT_TRUE(m.ctrl);
  EXPECT_TRUE(m.num_lock);
  // Modifiers absent from the mask must stay off, so that bits read for the wrong flag show up
  // here.
  EXPECT_FALSE(m.alt());
  EXPECT_FALSE(m.caps_lock);
  // AltGr (SDL's mode key) counts as the right Alt, which a typed character may turn into AltGr.
  EXPECT_TRUE(key_modifiers_of(KMOD_MODE).right_alt);
  // The left and right Alt are read into separate flags, so each has its own check.
  EXPECT_TRUE(key_modifiers_of(KMOD_LALT).left_alt);
  EXPECT_TRUE(key_modifiers_of(KMOD_CAPS).caps_lock);
}

}  // namespace
}  // namespace pq
