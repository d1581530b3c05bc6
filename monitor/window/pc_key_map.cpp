#include "monitor/window/pc_key_map.h"

#include <optional>

#include "monitor/pc_keyboard.h"

namespace pq {
namespace {

// One keystroke the BIOS may store; `code` -1 when the chord stores nothing.
struct Out {
  int16_t code;
  uint8_t scan;
};
constexpr Out kNothing{-1, 0};
constexpr Out ch(char c, uint8_t scan) { return {static_cast<int16_t>(c), scan}; }
constexpr Out code(int c, uint8_t scan) { return {static_cast<int16_t>(c), scan}; }
// A key that gives no character: code 0 and the scan code (the up arrow is 0 and 72).
constexpr Out ext(uint8_t scan) { return {0, scan}; }

enum class Row {
  typing,  // digits, signs, space: Shift chooses, Caps Lock does not
  keypad,  // `normal` with Num Lock off, `shift` with it on; Shift turns Num Lock round
  other,   // Enter, Backspace, Tab, Esc, function and cursor keys
};

struct PcKey {
  SDL_Scancode key;
  Row row;
  Out normal, shift, ctrl, alt;
};

// The BIOS's tables for every key but the letters.
constexpr PcKey kKeys[] = {
    {SDL_SCANCODE_1, Row::typing, ch('1', 2), ch('!', 2), kNothing, ext(120)},
    // Ctrl+2 is the one chord that stores character code 0 with a key's own scan code.
    {SDL_SCANCODE_2, Row::typing, ch('2', 3), ch('@', 3), code(0, 3), ext(121)},
    {SDL_SCANCODE_3, Row::typing, ch('3', 4), ch('#', 4), kNothing, ext(122)},
    {SDL_SCANCODE_4, Row::typing, ch('4', 5), ch('$', 5), kNothing, ext(123)},
    {SDL_SCANCODE_5, Row::typing, ch('5', 6), ch('%', 6), kNothing, ext(124)},
    {SDL_SCANCODE_6, Row::typing, ch('6', 7), ch('^', 7), code(30, 7), ext(125)},
    {SDL_SCANCODE_7, Row::typing, ch('7', 8), ch('&', 8), kNothing, ext(126)},
    {SDL_SCANCODE_8, Row::typing, ch('8', 9), ch('*', 9), kNothing, ext(127)},
    {SDL_SCANCODE_9, Row::typing, ch('9', 10), ch('(', 10), kNothing, ext(128)},
    {SDL_SCANCODE_0, Row::typing, ch('0', 11), ch(')', 11), kNothing, ext(129)},
    {SDL_SCANCODE_MINUS, Row::typing, ch('-', 12), ch('_', 12), code(31, 12), ext(130)},
    {SDL_SCANCODE_EQUALS, Row::typing, ch('=', 13), ch('+', 13), kNothing, ext(131)},
    {SDL_SCANCODE_LEFTBRACKET, Row::typing, ch('[', 26), ch('{', 26), code(27, 26), kNothing},
    {SDL_SCANCODE_RIGHTBRACKET, Row::typing, ch(']', 27), ch('}', 27), code(29, 27), kNothing},
    {SDL_SCANCODE_SEMICOLON, Row::typing, ch(';', 39), ch(':', 39), kNothing, kNothing},
    {SDL_SCANCODE_APOSTROPHE, Row::typing, ch('\'', 40), ch('"', 40), kNothing, kNothing},
    {SDL_SCANCODE_GRAVE, Row::typing, ch('`', 41), ch('~', 41), kNothing, kNothing},
    {SDL_SCANCODE_BACKSLASH, Row::typing, ch('\\', 43), ch('|', 43), code(28, 43), kNothing},
    {SDL_SCANCODE_NONUSBACKSLASH, Row::typing, ch('\\', 86), ch('|', 86), kNothing, kNothing},
    {SDL_SCANCODE_COMMA, Row::typing, ch(',', 51), ch('<', 51), kNothing, kNothing},
    {SDL_SCANCODE_PERIOD, Row::typing, ch('.', 52), ch('>', 52), kNothing, kNothing},
    {SDL_SCANCODE_SLASH, Row::typing, ch('/', 53), ch('?', 53), kNothing, kNothing},
    {SDL_SCANCODE_SPACE, Row::typing, ch(' ', 57), ch(' ', 57), ch(' ', 57), ch(' ', 57)},

    {SDL_SCANCODE_ESCAPE, Row::other, code(27, 1), code(27, 1), code(27, 1), kNothing},
    {SDL_SCANCODE_BACKSPACE, Row::other, code(8, 14), code(8, 14), code(127, 14), kNothing},
    // Shift+Tab is the back-tab, a key without a character.
    {SDL_SCANCODE_TAB, Row::other, code(9, 15), ext(15), kNothing, kNothing},
    {SDL_SCANCODE_RETURN, Row::other, code(13, 28), code(13, 28), code(10, 28), kNothing},
    {SDL_SCANCODE_KP_ENTER, Row::other, code(13, 28), code(13, 28), code(10, 28), kNothing},

    // The cursor keys of their own block give what the keypad gives with Num Lock off.
    {SDL_SCANCODE_INSERT, Row::other, ext(82), ext(82), kNothing, kNothing},
    {SDL_SCANCODE_DELETE, Row::other, ext(83), ext(83), kNothing, kNothing},
    {SDL_SCANCODE_HOME, Row::other, ext(71), ext(71), ext(119), kNothing},
    {SDL_SCANCODE_END, Row::other, ext(79), ext(79), ext(117), kNothing},
    {SDL_SCANCODE_PAGEUP, Row::other, ext(73), ext(73), ext(132), kNothing},
    {SDL_SCANCODE_PAGEDOWN, Row::other, ext(81), ext(81), ext(118), kNothing},
    {SDL_SCANCODE_UP, Row::other, ext(72), ext(72), kNothing, kNothing},
    {SDL_SCANCODE_DOWN, Row::other, ext(80), ext(80), kNothing, kNothing},
    {SDL_SCANCODE_LEFT, Row::other, ext(75), ext(75), ext(115), kNothing},
    {SDL_SCANCODE_RIGHT, Row::other, ext(77), ext(77), ext(116), kNothing},

    {SDL_SCANCODE_KP_7, Row::keypad, ext(71), ch('7', 71), ext(119), kNothing},
    {SDL_SCANCODE_KP_8, Row::keypad, ext(72), ch('8', 72), kNothing, kNothing},
    {SDL_SCANCODE_KP_9, Row::keypad, ext(73), ch('9', 73), ext(132), kNothing},
    {SDL_SCANCODE_KP_4, Row::keypad, ext(75), ch('4', 75), ext(115), kNothing},
    {SDL_SCANCODE_KP_5, Row::keypad, ext(scan_code::kKeypad5), ch('5', 76), kNothing, kNothing},
    {SDL_SCANCODE_KP_6, Row::keypad, ext(77), ch('6', 77), ext(116), kNothing},
    {SDL_SCANCODE_KP_1, Row::keypad, ext(79), ch('1', 79), ext(117), kNothing},
    {SDL_SCANCODE_KP_2, Row::keypad, ext(80), ch('2', 80), kNothing, kNothing},
    {SDL_SCANCODE_KP_3, Row::keypad, ext(81), ch('3', 81), ext(118), kNothing},
    {SDL_SCANCODE_KP_0, Row::keypad, ext(82), ch('0', 82), kNothing, kNothing},
    {SDL_SCANCODE_KP_PERIOD, Row::keypad, ext(83), ch('.', 83), kNothing, kNothing},
    {SDL_SCANCODE_KP_DIVIDE, Row::other, ch('/', 53), ch('/', 53), kNothing, kNothing},
    {SDL_SCANCODE_KP_MULTIPLY, Row::other, ch('*', 55), ch('*', 55), kNothing, kNothing},
    {SDL_SCANCODE_KP_MINUS, Row::other, ch('-', 74), ch('-', 74), kNothing, kNothing},
    {SDL_SCANCODE_KP_PLUS, Row::other, ch('+', 78), ch('+', 78), kNothing, kNothing},
};

constexpr uint8_t kF1Scan = 59, kShiftF1Scan = 84, kCtrlF1Scan = 94, kAltF1Scan = 104;

const PcKey* find_key(SDL_Scancode scancode) {
  for (const PcKey& key : kKeys) {
    if (key.key == scancode) return &key;
  }
  return nullptr;
}

std::optional<char> letter_at_position(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  return std::nullopt;
}

// The letter a key stands for: the one the layout shows on it, or, where the layout shows no
// Latin letter (a Cyrillic layout) or nothing known, the US letter at its place.
std::optional<char> letter_of(SDL_Scancode scancode, SDL_Keycode keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<char>(keycode);
  if (keycode > 0 && keycode < 128) return std::nullopt;
  return letter_at_position(scancode);
}

MappedKey deliver(Out out, KeyRole role = KeyRole::keystroke) {
  if (out.code < 0) return {};
  return {role, Keystroke{static_cast<uint8_t>(out.code), out.scan}};
}

// `letter` is the layout's letter under Ctrl or Alt, else the US letter at the key's place.
MappedKey letter_key(char letter, KeyModifiers modifiers) {
  const uint8_t scan = keystroke_for_character(static_cast<uint8_t>(letter)).scan;
  if (modifiers.alt()) return deliver(ext(scan));
  if (modifiers.ctrl) return deliver(code(letter - 'a' + 1, scan));
  const bool upper = modifiers.shift != modifiers.caps_lock;
  return deliver(ch(upper ? static_cast<char>(letter - 'a' + 'A') : letter, scan),
                 KeyRole::character);
}

MappedKey function_key(int index, KeyModifiers modifiers) {
  const uint8_t offset = static_cast<uint8_t>(index);
  if (modifiers.alt()) return deliver(ext(kAltF1Scan + offset));
  if (modifiers.ctrl) return deliver(ext(kCtrlF1Scan + offset));
  if (modifiers.shift) return deliver(ext(kShiftF1Scan + offset));
  return deliver(ext(kF1Scan + offset));
}

bool is_printable(Out out) { return out.code >= 32 && out.code < 127; }

MappedKey table_key(const PcKey& key, KeyModifiers modifiers) {
  if (key.row == Row::keypad && modifiers.alt()) {
    // Alt with the keypad's digits types a character by its code; the other keypad keys
    // give nothing with Alt.
    if (key.shift.code >= '0' && key.shift.code <= '9') {
      return {KeyRole::alt_keypad_digit, Keystroke{static_cast<uint8_t>(key.shift.code - '0'), 0}};
    }
    return {};
  }
  if (modifiers.alt()) return deliver(key.alt);
  if (modifiers.ctrl) return deliver(key.ctrl);
  if (key.row == Row::keypad) {
    return deliver(modifiers.num_lock != modifiers.shift ? key.shift : key.normal);
  }
  Out out = modifiers.shift ? key.shift : key.normal;
  if (key.row == Row::typing && is_printable(out)) return deliver(out, KeyRole::character);
  return deliver(out);
}

bool is_break_chord(SDL_Scancode scancode, SDL_Keycode keycode, KeyModifiers modifiers) {
  if (!modifiers.ctrl) return false;
  // Ctrl+Scroll Lock is where the PC's first keyboard had Break.
  if (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK) return true;
  return modifiers.shift && !modifiers.alt() && letter_of(scancode, keycode) == 'b';
}

}  // namespace

KeyModifiers key_modifiers_of(SDL_Keymod mod) {
  KeyModifiers modifiers;
  modifiers.shift = (mod & KMOD_SHIFT) != 0;
  modifiers.ctrl = (mod & KMOD_CTRL) != 0;
  modifiers.left_alt = (mod & KMOD_LALT) != 0;
  modifiers.right_alt = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
  modifiers.caps_lock = (mod & KMOD_CAPS) != 0;
  modifiers.num_lock = (mod & KMOD_NUM) != 0;
  return modifiers;
}

MappedKey map_key(SDL_Scancode scancode, SDL_Keycode keycode, KeyModifiers modifiers) {
  if (scancode == SDL_SCANCODE_F11) return {KeyRole::toggle_full_screen, {}};
  if (scancode == SDL_SCANCODE_F12) return {KeyRole::screenshot, {}};
  if (is_break_chord(scancode, keycode, modifiers)) return {KeyRole::break_key, {}};
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return function_key(scancode - SDL_SCANCODE_F1, modifiers);
  }
  const bool chord = modifiers.ctrl || modifiers.alt();
  if (std::optional<char> letter = chord ? letter_of(scancode, keycode) : letter_at_position(scancode)) {
    return letter_key(*letter, modifiers);
  }
  const PcKey* key = find_key(scancode);
  if (key == nullptr) return {};
  return table_key(*key, modifiers);
}

bool is_typing_key(SDL_Scancode scancode) {
  if (letter_at_position(scancode)) return true;
  const PcKey* key = find_key(scancode);
  return key != nullptr && key->row == Row::typing;
}

}  // namespace pq
