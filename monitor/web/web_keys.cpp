/*
 * Turns the browser's key events and pasted text into the PC's keys. A key event is looked up by
 * its physical place and handed to KeyboardInput with the layout's character and the modifiers; an
 * event without a known place can still deliver its character. Pasted text goes past KeyboardInput
 * and becomes keystrokes directly, character by character.
 */
#include "monitor/web/web_keys.h"

#include <SDL_keycode.h>

#include "monitor/pc_keyboard.h"
#include "monitor/typed_text.h"

namespace pq {
namespace {

// Pairs a browser's code name, which tells the key's position and not its letter, with the SDL
// scancode of that position. Letters are absent from the table, as scancode_of_key_code() computes
// them.
struct KeyPlace {
  std::string_view code;
  SDL_Scancode scancode;
};

// The places of the keys a PC keyboard has, by the names browsers give them.
constexpr KeyPlace kPlaces[] = {
    {"Digit1", SDL_SCANCODE_1}, {"Digit2", SDL_SCANCODE_2}, {"Digit3", SDL_SCANCODE_3},
    {"Digit4", SDL_SCANCODE_4}, {"Digit5", SDL_SCANCODE_5}, {"Digit6", SDL_SCANCODE_6},
    {"Digit7", SDL_SCANCODE_7}, {"Digit8", SDL_SCANCODE_8}, {"Digit9", SDL_SCANCODE_9},
    {"Digit0", SDL_SCANCODE_0},
    {"Minus", SDL_SCANCODE_MINUS}, {"Equal", SDL_SCANCODE_EQUALS},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET}, {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Semicolon", SDL_SCANCODE_SEMICOLON}, {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Backquote", SDL_SCANCODE_GRAVE}, {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH}, {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD}, {"Slash", SDL_SCANCODE_SLASH}, {"Space", SDL_SCANCODE_SPACE},
    {"Escape", SDL_SCANCODE_ESCAPE}, {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB}, {"Enter", SDL_SCANCODE_RETURN},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"Insert", SDL_SCANCODE_INSERT}, {"Delete", SDL_SCANCODE_DELETE},
    {"Home", SDL_SCANCODE_HOME}, {"End", SDL_SCANCODE_END},
    {"PageUp", SDL_SCANCODE_PAGEUP}, {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"ArrowUp", SDL_SCANCODE_UP}, {"ArrowDown", SDL_SCANCODE_DOWN},
    {"ArrowLeft", SDL_SCANCODE_LEFT}, {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"Numpad0", SDL_SCANCODE_KP_0}, {"Numpad1", SDL_SCANCODE_KP_1},
    {"Numpad2", SDL_SCANCODE_KP_2}, {"Numpad3", SDL_SCANCODE_KP_3},
    {"Numpad4", SDL_SCANCODE_KP_4}, {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad6", SDL_SCANCODE_KP_6}, {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad8", SDL_SCANCODE_KP_8}, {"Numpad9", SDL_SCANCODE_KP_9},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD}, {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY}, {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"F1", SDL_SCANCODE_F1}, {"F2", SDL_SCANCODE_F2}, {"F3", SDL_SCANCODE_F3},
    {"F4", SDL_SCANCODE_F4}, {"F5", SDL_SCANCODE_F5}, {"F6", SDL_SCANCODE_F6},
    {"F7", SDL_SCANCODE_F7}, {"F8", SDL_SCANCODE_F8}, {"F9", SDL_SCANCODE_F9},
    {"F10", SDL_SCANCODE_F10}, {"F11", SDL_SCANCODE_F11}, {"F12", SDL_SCANCODE_F12},
    {"Pause", SDL_SCANCODE_PAUSE}, {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT}, {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"ControlLeft", SDL_SCANCODE_LCTRL}, {"ControlRight", SDL_SCANCODE_RCTRL},
    {"AltLeft", SDL_SCANCODE_LALT}, {"AltRight", SDL_SCANCODE_RALT},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK}, {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
};

// The character the key typed: KeyboardEvent.key is one character then, else a key's name.
std::string typed_of(std::string_view key) {
  // Counts characters, not bytes: "é" is two bytes but one character and is kept, while "Enter",
  // "F1" and "Dead" are names and give an empty string.
  const std::vector<char32_t> characters = decode_utf8(key);
  return characters.size() == 1 ? std::string(key) : std::string{};
}

// The layout's key as the window's table takes it: the letter the layout shows on it, 0 when
// the layout puts nothing known there (then the letter at the key's place counts).
SDL_Keycode keycode_of(std::string_view typed) {
  const std::vector<char32_t> characters = decode_utf8(typed);
  if (characters.size() != 1) return 0;
  char32_t c = characters[0];
  // SDL names a letter key by its small letter, so a shifted "Q" must become 'q' to be the same
  // key as without Shift. Other characters pass unchanged.
  if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
  return static_cast<SDL_Keycode>(c);
}

}  // namespace

std::optional<SDL_Scancode> scancode_of_key_code(std::string_view code) {
  // SDL numbers the scancodes of A to Z in a row, so "KeyC" is SDL_SCANCODE_A + 2. The length test
  // comes first, so that code[3] exists.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (code[3] - 'A'));
  }
  for (const KeyPlace& place : kPlaces) {
    if (place.code == code) return place.scancode;
  }
  // Nothing is a normal outcome here: web_key_actions() then falls back on the character.
  return std::nullopt;
}

std::vector<KeyAction> web_key_actions(KeyboardInput& input, const WebKey& key) {
  const std::optional<SDL_Scancode> scancode = scancode_of_key_code(key.code);
  if (!scancode) {
    // A key the PC has no place for that typed a character (an input method's): the
    // character without a scan code.
    const std::string typed = typed_of(key.key);
    // Only the press types; the release of such a key, or a press that carries only a key's name,
    // gives no actions.
    return key.down && !typed.empty() ? input.text(typed) : std::vector<KeyAction>{};
  }
  // A release needs the place alone, so it matches its press even if the modifiers or the layout's
  // character have changed in between.
  if (!key.down) return input.key_up(*scancode);
  KeyModifiers modifiers;
  modifiers.shift = key.shift;
  modifiers.ctrl = key.ctrl;
  // A browser's alt flag does not tell left from right, so Alt counts as the left one unless
  // AltGraph is on, which alone sets the right one. With both flags set, only right_alt is true.
  modifiers.left_alt = key.alt && !key.alt_graph;
  modifiers.right_alt = key.alt_graph;
  modifiers.caps_lock = key.caps_lock;
  modifiers.num_lock = key.num_lock;
  const std::string typed = typed_of(key.key);
  // The same typed text serves twice: as the layout's key, in small letters, and unchanged as the
  // character. For a named key such as "Enter" they are 0 and empty, and the scancode alone
  // identifies it.
  return input.key_down(*scancode, keycode_of(typed), modifiers, typed);
}

// Keeps the order of the text, with at most one keystroke a character. "a", CR, LF, "b" gives
// three: a, 13, b. Malformed UTF-8 is already gone after decode_utf8().
std::vector<Keystroke> pasted_keys(std::string_view text) {
  std::vector<Keystroke> keys;
  const std::vector<char32_t> characters = decode_utf8(text);
  for (size_t i = 0; i < characters.size(); ++i) {
    const char32_t c = characters[i];
    if (c == U'\r' || c == U'\n') {
      // CR LF, LF and CR alike end a line.
      if (c == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n') ++i;
      // 13 is the carriage return that Enter types, whichever line ending the text used.
      keys.push_back(keystroke_for_character(13));
    } else if (c == U'\t') {
      keys.push_back(keystroke_for_character(9));
    } else if (c >= 32 && c < 127) {
      keys.push_back(keystroke_for_character(static_cast<uint8_t>(c)));
    } else if (std::optional<uint8_t> code = cp437_of_typed_character(c)) {
      // Characters beyond ASCII go in by their code page 437 code, "é" as 130, with 0 in place of
      // what keystroke_for_character() would look up. A character the code page lacks is dropped
      // without a substitute, so the result can be shorter than the text.
      keys.push_back(Keystroke{*code, 0});
    }
  }
  return keys;
}

}  // namespace pq
