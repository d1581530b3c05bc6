// Key presses and the text the host's layout typed with them, as the keystrokes that reach the
// machine.
#include "monitor/window/keyboard_input.h"

#include <gtest/gtest.h>

#include "tests/window/case_name.h"

namespace pq {

// How a failing expectation shows an action.
void PrintTo(const KeyAction& action, std::ostream* out) {
  *out << "{kind " << static_cast<int>(action.kind) << ", code " << int{action.keystroke.code}
       << ", scan " << int{action.keystroke.scan} << "}";
}

namespace {

// The character code comes first, then the scan code; each is cut to a byte.
KeyAction key(int code, int scan) {
  return {KeyAction::Kind::keystroke, Keystroke{static_cast<uint8_t>(code), static_cast<uint8_t>(scan)}};
}

// Expects exactly one action whose keystroke is all zero, so a stray code or an additional action
// fails the comparison.
std::vector<KeyAction> only(KeyAction::Kind kind) { return {KeyAction{kind, {}}}; }

// One press on a keyboard with no history. An empty expected list means that nothing may reach the
// machine.
struct TypedCase {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  KeyModifiers modifiers;
  const char* typed;  // UTF-8, as SDL reports it
  std::vector<KeyAction> expected;
};

// Codes are code page 437 and scan codes name the key's place, so é on the 2 key is 130 with 3.
// Text wins with right Alt, but left Alt, Ctrl and the keypad ignore it: Ctrl+C gives 3, and
// keypad 7 gives '7' or 0 by Num Lock, both with 71. When a press types two characters, the last
// one carries the scan code and the accent before it has 0. The final row types U+263A, the symbol
// code page 437 shows for code 1, and expects nothing.
const TypedCase kTypedCases[] = {
    {"US letter", SDL_SCANCODE_A, SDLK_a, {}, "a", {key('a', 30)}},
    {"US capital", SDL_SCANCODE_A, SDLK_a, {.shift = true}, "A", {key('A', 30)}},
    {"AZERTY letter takes the layout's character and the place's scan code", SDL_SCANCODE_A,
     SDLK_q, {}, "q", {key('q', 30)}},
    {"AZERTY é on the 2 key", SDL_SCANCODE_2, 0xE9, {}, "\xC3\xA9", {key(130, 3)}},
    {"German ß", SDL_SCANCODE_MINUS, 0xDF, {}, "\xC3\x9F", {key(225, 12)}},
    {"German ü", SDL_SCANCODE_LEFTBRACKET, 0xFC, {}, "\xC3\xBC", {key(129, 26)}},
    {"Spanish ñ", SDL_SCANCODE_SEMICOLON, 0xF1, {}, "\xC3\xB1", {key(164, 39)}},
    {"pound sign", SDL_SCANCODE_3, SDLK_3, {.shift = true}, "\xC2\xA3", {key(156, 4)}},
    {"euro sign, which code page 437 lacks", SDL_SCANCODE_E, SDLK_e, {.right_alt = true},
     "\xE2\x82\xAC", {}},
    {"dead key types nothing yet", SDL_SCANCODE_EQUALS, SDLK_EQUALS, {}, "", {}},
    {"dead key's accent and letter", SDL_SCANCODE_E, SDLK_e, {}, "^e", {key('^', 0), key('e', 18)}},
    {"AltGr+Q on a German layout is @", SDL_SCANCODE_Q, SDLK_q, {.right_alt = true}, "@",
     {key('@', 16)}},
    {"right Alt without text is Alt", SDL_SCANCODE_Q, SDLK_q, {.right_alt = true}, "", {key(0, 16)}},
    {"left Alt ignores the text X typed", SDL_SCANCODE_A, SDLK_a, {.left_alt = true}, "a",
     {key(0, 30)}},
    {"Ctrl ignores the text", SDL_SCANCODE_C, SDLK_c, {.ctrl = true}, "c", {key(3, 46)}},
    {"keypad digit ignores the text", SDL_SCANCODE_KP_7, SDLK_KP_7, {.num_lock = true}, "7",
     {key('7', 71)}},
    {"keypad cursor key ignores the text", SDL_SCANCODE_KP_7, SDLK_KP_7, {}, "", {key(0, 71)}},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, {}, "", {key(13, 28)}},
    {"a typed symbol of a control code is not the control code", SDL_SCANCODE_A, SDLK_a, {},
     "\xE2\x98\xBA", {}},
};

// Lets GoogleTest show a failing row by its description in place of its raw bytes.
void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.what; }

class KeyboardInputTypingTest : public testing::TestWithParam<TypedCase> {};

// Each row gets a new KeyboardInput, so no Alt code or other state leaks between rows. Whole lists
// are compared, which checks order and count too.
TEST_P(KeyboardInputTypingTest, DeliversTheLayoutsCharacter) {
  const TypedCase& c = GetParam();
  KeyboardInput input;
  EXPECT_EQ(input.key_down(c.scancode, c.keycode, c.modifiers, c.typed), c.expected) << c.what;
}

// The index CaseName appends keeps names distinct: the rows for ß and ü both shrink to "German"
// and become German_4 and German_5.
INSTANTIATE_TEST_SUITE_P(Typing, KeyboardInputTypingTest, testing::ValuesIn(kTypedCases), CaseName());

// Both Ctrl+Pause and Ctrl+B press Break, the latter even with Shift held.
TEST(KeyboardInputTest, MonitorKeysAndBreakAreNoKeystrokes) {
  KeyboardInput input;
  EXPECT_EQ(input.key_down(SDL_SCANCODE_F11, SDLK_F11, {}, ""),
            only(KeyAction::Kind::toggle_full_screen));
  EXPECT_EQ(input.key_down(SDL_SCANCODE_F12, SDLK_F12, {}, ""), only(KeyAction::Kind::screenshot));
  EXPECT_EQ(input.key_down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, {.ctrl = true}, ""),
            only(KeyAction::Kind::press_break));
  EXPECT_EQ(input.key_down(SDL_SCANCODE_B, SDLK_b, {.shift = true, .ctrl = true}, ""),
            only(KeyAction::Kind::press_break));
}

// The digits build up as 2, 20, 201 and come out as one keystroke with scan code 0. Releasing a
// digit key delivers nothing; only Alt's release does.
TEST(KeyboardInputTest, AltAndKeypadDigitsTypeACodeWhenAltIsReleased) {
  KeyboardInput input;
  const KeyModifiers alt{.left_alt = true};
  EXPECT_TRUE(input.key_down(SDL_SCANCODE_KP_2, SDLK_KP_2, alt, "").empty());
  EXPECT_TRUE(input.key_down(SDL_SCANCODE_KP_0, SDLK_KP_0, alt, "").empty());
  EXPECT_TRUE(input.key_down(SDL_SCANCODE_KP_1, SDLK_KP_1, alt, "").empty());
  EXPECT_TRUE(input.key_up(SDL_SCANCODE_KP_1).empty());
  EXPECT_EQ(input.key_up(SDL_SCANCODE_LALT), std::vector<KeyAction>{key(201, 0)});
  // The next Alt alone types nothing.
  EXPECT_TRUE(input.key_up(SDL_SCANCODE_LALT).empty());
}

// 300 keeps its low byte, 44, while 256 leaves 0 and types nothing. The second number also shows
// that the first was cleared: run together they would make 300256, whose low byte is 224. Digits
// are known by scancode here, as the keycode is unknown, and releasing right Alt completes a code
// typed with left Alt.
TEST(KeyboardInputTest, AltCodesKeepTheLowByteAndCodeZeroIsNothing) {
  KeyboardInput input;
  const KeyModifiers alt{.left_alt = true};
  for (SDL_Scancode digit : {SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_0}) {
    input.key_down(digit, SDLK_UNKNOWN, alt, "");
  }
  EXPECT_EQ(input.key_up(SDL_SCANCODE_RALT), std::vector<KeyAction>{key(300 % 256, 0)});
  for (SDL_Scancode digit : {SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6}) {
    input.key_down(digit, SDLK_UNKNOWN, alt, "");
  }
  EXPECT_TRUE(input.key_up(SDL_SCANCODE_LALT).empty());
}

// Without the reset, this release would type code 6.
TEST(KeyboardInputTest, LosingTheKeyboardForgetsAHalfTypedAltCode) {
  KeyboardInput input;
  input.key_down(SDL_SCANCODE_KP_6, SDLK_KP_6, {.left_alt = true}, "");
  input.reset();
  EXPECT_TRUE(input.key_up(SDL_SCANCODE_LALT).empty());
}

TEST(KeyboardInputTest, TextWithoutAKeyHasNoScanCode) {
  KeyboardInput input;
  // The literal is split because a hex escape takes every hex digit that follows, and b is one.
  // The bytes C3 A4 are ä, code 132.
  EXPECT_EQ(input.text("\xC3\xA4" "b"), (std::vector<KeyAction>{key(132, 0), key('b', 0)}));
}

}  // namespace
}  // namespace pq
