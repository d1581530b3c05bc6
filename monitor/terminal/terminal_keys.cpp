#include "monitor/terminal/terminal_keys.h"

#include <curses.h>

#include "monitor/pc_keyboard.h"
#include "monitor/typed_text.h"

namespace pq {
namespace {

constexpr uint8_t kF1Scan = 59, kShiftF1Scan = 84, kCtrlF1Scan = 94, kAltF1Scan = 104;
constexpr uint8_t kCtrlPageUpScan = 132;
constexpr Keystroke kBackspace{8, 14};
constexpr Keystroke kBackTab{0, 15};
constexpr Keystroke kEnter{13, 28};

DecodedKey stroke(Keystroke keystroke) { return {DecodedKey::Kind::keystroke, keystroke}; }
DecodedKey extended(uint8_t scan) { return stroke({0, scan}); }
DecodedKey of_kind(DecodedKey::Kind kind) { return {kind, {0, 0}}; }

// Terminals number the function keys with Shift, Ctrl and Alt on after the twelve plain ones,
// twelve a step: F13 is Shift+F1, F25 Ctrl+F1, F49 Alt+F1 (F37 is Ctrl+Shift, which the BIOS
// knows no code for).
std::optional<DecodedKey> function_key(uint32_t code) {
  for (int number = 1; number <= 60; ++number) {
    if (code != static_cast<uint32_t>(KEY_F(number))) continue;
    if (number == 11) return of_kind(DecodedKey::Kind::press_break);
    if (number == 12) return of_kind(DecodedKey::Kind::leave);
    // Shift+F11 and Shift+F12: the BIOS's plain keyboard read knows no code for them, so no
    // program misses them.
    if (number == 23) return of_kind(DecodedKey::Kind::next_view);
    if (number == 24) return of_kind(DecodedKey::Kind::mark_dump);
    const int step = (number - 1) / 12;
    const int index = (number - 1) % 12;
    if (index >= 10) return of_kind(DecodedKey::Kind::nothing);
    const uint8_t offset = static_cast<uint8_t>(index);
    switch (step) {
      case 0: return extended(kF1Scan + offset);
      case 1: return extended(kShiftF1Scan + offset);
      case 2: return extended(kCtrlF1Scan + offset);
      case 4: return extended(kAltF1Scan + offset);
      default: return of_kind(DecodedKey::Kind::nothing);
    }
  }
  return std::nullopt;
}

// The cursor block and the keypad with Num Lock off; Shift with them changes nothing on the
// PC's own cursor keys.
std::optional<uint8_t> cursor_key_scan(uint32_t code) {
  switch (code) {
    case KEY_UP: case KEY_SR: return 72;
    case KEY_DOWN: case KEY_SF: return 80;
    case KEY_LEFT: case KEY_SLEFT: return 75;
    case KEY_RIGHT: case KEY_SRIGHT: return 77;
    case KEY_HOME: case KEY_SHOME: case KEY_A1: return 71;
    case KEY_END: case KEY_SEND: case KEY_C1: return 79;
    case KEY_PPAGE: case KEY_SPREVIOUS: case KEY_A3: return 73;
    case KEY_NPAGE: case KEY_SNEXT: case KEY_C3: return 81;
    case KEY_B2: return scan_code::kKeypad5;
    case KEY_IC: case KEY_SIC: return 82;
    case KEY_DC: case KEY_SDC: return 83;
    default: return std::nullopt;
  }
}

// The extended key codes that terminfo names: Ctrl with the cursor keys is modifier 5.
std::optional<uint8_t> named_key_scan(const std::string& name) {
  if (name == "kLFT5") return 115;
  if (name == "kRIT5") return 116;
  if (name == "kEND5") return 117;
  if (name == "kNXT5") return 118;
  if (name == "kHOM5") return 119;
  if (name == "kPRV5") return kCtrlPageUpScan;
  return std::nullopt;
}

DecodedKey key_code(const TerminalKey& key) {
  if (key.value == static_cast<uint32_t>(KEY_RESIZE)) return of_kind(DecodedKey::Kind::resize);
  if (key.value == static_cast<uint32_t>(KEY_BACKSPACE)) return stroke(kBackspace);
  if (key.value == static_cast<uint32_t>(KEY_ENTER)) return stroke(kEnter);
  if (key.value == static_cast<uint32_t>(KEY_BTAB)) return stroke(kBackTab);
  if (std::optional<DecodedKey> function = function_key(key.value)) return *function;
  if (std::optional<uint8_t> scan = cursor_key_scan(key.value)) return extended(*scan);
  if (std::optional<uint8_t> scan = named_key_scan(key.name)) return extended(*scan);
  return of_kind(DecodedKey::Kind::nothing);
}

DecodedKey character(uint32_t value) {
  // Terminals send DEL (or, set so, Ctrl+H) for the Backspace key; Del is a key code.
  if (value == 127 || value == 8) return stroke(kBackspace);
  if (value < 127) return stroke(keystroke_for_character(static_cast<uint8_t>(value)));
  if (std::optional<uint8_t> code = cp437_of_typed_character(static_cast<char32_t>(value))) {
    return stroke(keystroke_for_character(*code));
  }
  return of_kind(DecodedKey::Kind::nothing);
}

}  // namespace

DecodedKey decode_key(const TerminalKey& key) {
  return key.is_key_code ? key_code(key) : character(key.value);
}

std::optional<Keystroke> alt_form(const TerminalKey& key) {
  if (key.is_key_code) {
    for (int number = 1; number <= 10; ++number) {
      if (key.value == static_cast<uint32_t>(KEY_F(number))) {
        return Keystroke{0, static_cast<uint8_t>(kAltF1Scan + number - 1)};
      }
    }
    return std::nullopt;
  }
  uint32_t c = key.value;
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  if (c > 127) return std::nullopt;
  return alt_key(static_cast<char>(c));
}

}  // namespace pq
