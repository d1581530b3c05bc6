/*
 * Follows keys from the browser's events to the PC's keystrokes. The tests build events with a
 * key's place and the character it gave, pass them to web_key_actions, and compare the whole list
 * of actions that comes back; pasted text takes a separate way through pasted_keys. KeyboardInput
 * holds what must last from one event to the next, so the table's rows each start with a fresh
 * one, while the test of Alt codes keeps one through all its events.
 */
#include "monitor/web/web_keys.h"

#include <gtest/gtest.h>

namespace pq {
namespace {

using Kind = KeyAction::Kind;

// Takes ints so that the tables can give a character or a number alike; both are cut to a byte.
// Code 0 marks a key without a character, told apart by its scan code alone.
KeyAction stroke(int code, int scan) {
  return {Kind::keystroke, Keystroke{static_cast<uint8_t>(code), static_cast<uint8_t>(scan)}};
}
// For actions that carry no keystroke: the member stays at its default, and must do so in the
// result too if the two are to compare equal.
KeyAction only(Kind kind) { return {kind, {}}; }

// Designated initializers must follow the order of declaration, so moving a member here can break
// rows such as the one with shift and ctrl.
struct Mods {
  bool shift = false, ctrl = false, alt = false, alt_graph = false, caps = false, num = false;
};

// code is the key's place on the keyboard, key is what the layout made of it. The event counts as
// a press by WebKey's default; tests of a release set down to false afterwards.
WebKey down(const char* code, const char* key, Mods mods = {}) {
  WebKey web;
  web.code = code;
  web.key = key;
  web.shift = mods.shift;
  web.ctrl = mods.ctrl;
  web.alt = mods.alt;
  web.alt_graph = mods.alt_graph;
  web.caps_lock = mods.caps;
  web.num_lock = mods.num;
  return web;
}

TEST(WebKeys, KeyPlacesAreThePcKeyboards) {
  EXPECT_EQ(scancode_of_key_code("KeyA"), SDL_SCANCODE_A);
  EXPECT_EQ(scancode_of_key_code("KeyZ"), SDL_SCANCODE_Z);
  EXPECT_EQ(scancode_of_key_code("Digit0"), SDL_SCANCODE_0);
  EXPECT_EQ(scancode_of_key_code("NumpadEnter"), SDL_SCANCODE_KP_ENTER);
  EXPECT_EQ(scancode_of_key_code("Pause"), SDL_SCANCODE_PAUSE);
  // The name must be "Key" and exactly one capital letter: a small letter, no letter or two
  // letters give nothing.
  EXPECT_EQ(scancode_of_key_code("Keya"), std::nullopt);
  EXPECT_EQ(scancode_of_key_code("Key"), std::nullopt);
  EXPECT_EQ(scancode_of_key_code("KeyAB"), std::nullopt);
  EXPECT_EQ(scancode_of_key_code("MetaLeft"), std::nullopt);
  EXPECT_EQ(scancode_of_key_code(""), std::nullopt);
}

TEST(WebKeys, KeysGiveThePcsKeystrokes) {
  struct Case {
    const char* what;
    WebKey key;
    std::vector<KeyAction> expected;
  };
  // A plain character keeps the scan code of the place pressed: "a" typed at KeyQ gives scan 16.
  // With Ctrl the scan code follows the letter instead, 30 for A, and the code is the letter's
  // number in the alphabet, 1 for a and 3 for c. A character that comes without a place has scan
  // 0, and é becomes 130, its code in code page 437. An empty list means that the key gives no
  // action.
  const Case cases[] = {
      {"a letter", down("KeyA", "a"), {stroke('a', 30)}},
      {"Shift with a letter", down("KeyA", "A", {.shift = true}), {stroke('A', 30)}},
      {"Caps Lock", down("KeyA", "A", {.caps = true}), {stroke('A', 30)}},
      {"a digit", down("Digit3", "3"), {stroke('3', 4)}},
      {"a sign with Shift", down("Digit8", "*", {.shift = true}), {stroke('*', 9)}},
      {"the space bar", down("Space", " "), {stroke(' ', 57)}},
      {"Enter", down("Enter", "Enter"), {stroke(13, 28)}},
      {"the keypad's Enter", down("NumpadEnter", "Enter"), {stroke(13, 28)}},
      {"Ctrl with Enter", down("Enter", "Enter", {.ctrl = true}), {stroke(10, 28)}},
      {"Backspace", down("Backspace", "Backspace"), {stroke(8, 14)}},
      {"Escape", down("Escape", "Escape"), {stroke(27, 1)}},
      {"Tab", down("Tab", "Tab"), {stroke(9, 15)}},
      {"the back-tab", down("Tab", "Tab", {.shift = true}), {stroke(0, 15)}},
      {"the up arrow", down("ArrowUp", "ArrowUp"), {stroke(0, 72)}},
      {"Ctrl with the left arrow", down("ArrowLeft", "ArrowLeft", {.ctrl = true}), {stroke(0, 115)}},
      {"F1", down("F1", "F1"), {stroke(0, 59)}},
      {"F10", down("F10", "F10"), {stroke(0, 68)}},
      {"Shift with F1", down("F1", "F1", {.shift = true}), {stroke(0, 84)}},
      {"Alt with F1", down("F1", "F1", {.alt = true}), {stroke(0, 104)}},
      {"Ctrl with a letter", down("KeyC", "c", {.ctrl = true}), {stroke(3, 46)}},
      {"Alt with a letter", down("KeyX", "x", {.alt = true}), {stroke(0, 45)}},
      {"Alt with a digit", down("Digit1", "1", {.alt = true}), {stroke(0, 120)}},
      {"the keypad with Num Lock off", down("Numpad7", "Home"), {stroke(0, 71)}},
      {"the keypad with Num Lock on", down("Numpad7", "7", {.num = true}), {stroke('7', 71)}},
      {"a letter where the layout puts another", down("KeyQ", "a"), {stroke('a', 16)}},
      {"Ctrl with the layout's letter", down("KeyQ", "a", {.ctrl = true}), {stroke(1, 30)}},
      {"a layout's own character", down("Digit2", "é"), {stroke(130, 3)}},
      {"AltGr with a key", down("KeyQ", "@", {.alt_graph = true}), {stroke('@', 16)}},
      {"Ctrl+Pause is Ctrl+Break", down("Pause", "Cancel", {.ctrl = true}), {only(Kind::press_break)}},
      {"Ctrl+Scroll Lock is Ctrl+Break", down("ScrollLock", "ScrollLock", {.ctrl = true}), {only(Kind::press_break)}},
      {"the second chord for Ctrl+Break", down("KeyB", "B", {.shift = true, .ctrl = true}), {only(Kind::press_break)}},
      {"F11", down("F11", "F11"), {only(Kind::toggle_full_screen)}},
      {"F12", down("F12", "F12"), {only(Kind::screenshot)}},
      {"Shift alone", down("ShiftLeft", "Shift", {.shift = true}), {}},
      {"a key the PC has not", down("MetaLeft", "Meta"), {}},
      {"an input method's character", down("", "é"), {stroke(130, 0)}},
      {"a character with no code", down("", "あ"), {}},
      {"a dead key", down("BracketLeft", "Dead"), {}},
  };
  for (const Case& c : cases) {
    // A new state for each row, so that no row depends on the ones before it.
    KeyboardInput input;
    EXPECT_EQ(web_key_actions(input, c.key), c.expected) << c.what;
  }
}

// The digits 1, 3 and 0 collect into 130 and give nothing by themselves. Letting go of Alt
// delivers the code with scan 0 and clears it, so a second release gives nothing.
TEST(WebKeys, AltWithKeypadDigitsTypesACodeWhenAltIsLetGo) {
  KeyboardInput input;
  for (const char* digit : {"Numpad1", "Numpad3", "Numpad0"}) {
    EXPECT_TRUE(web_key_actions(input, down(digit, "", {.alt = true})).empty());
  }
  // Built as a press and then turned into a release, with alt left false, since Alt is no longer
  // held by then.
  WebKey up = down("AltLeft", "Alt");
  up.down = false;
  EXPECT_EQ(web_key_actions(input, up), std::vector<KeyAction>{stroke(130, 0)});
  EXPECT_TRUE(web_key_actions(input, up).empty());
}

// Only a release that completes an Alt code may act; a release that typed its letter again would
// double each key.
TEST(WebKeys, LettingGoOfOtherKeysGivesNothing) {
  KeyboardInput input;
  WebKey up = down("KeyA", "a");
  up.down = false;
  EXPECT_TRUE(web_key_actions(input, up).empty());
}

TEST(PastedKeys, AreTheKeysThatTypeTheText) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::pair<int, int>> keys;  // code, scan
  };
  // CR LF must count as one line end, or each line pasted from such a text would press Enter
  // twice. Characters with a key get that key's scan code, as Z does with 44; those found only in
  // code page 437 get scan 0. A character in neither is dropped, and the keys around it stay in
  // order.
  const Case cases[] = {
      {"letters and digits", "aZ3", {{'a', 30}, {'Z', 44}, {'3', 4}}},
      {"a line end", "a\nb", {{'a', 30}, {13, 28}, {'b', 48}}},
      {"CR LF is one line end", "a\r\nb", {{'a', 30}, {13, 28}, {'b', 48}}},
      {"CR alone too", "a\rb", {{'a', 30}, {13, 28}, {'b', 48}}},
      {"a tab", "\t", {{9, 15}}},
      {"a character of code page 437", "é░", {{130, 0}, {176, 0}}},
      {"what has no code is left out", "aあb", {{'a', 30}, {'b', 48}}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<int, int>> keys;
    for (Keystroke key : pasted_keys(c.text)) keys.push_back({key.code, key.scan});
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

}  // namespace
}  // namespace pq
