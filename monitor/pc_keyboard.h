#pragma once
// The keystrokes of the PC's US keyboard as its BIOS puts them into the type-ahead ring: the
// character code and the scan code of the key (scan code set 1). Every monitor turns what it
// receives into these.

#include <cstdint>
#include <optional>

#include "machine/machine_state.h"

namespace pq {

// Scan codes of the keys that give no character: the BIOS stores them with character code 0.
namespace scan_code {
inline constexpr uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kKeypad5 = 76;  // the keypad's 5 with Num Lock off
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kCtrlEnd = 117;
inline constexpr uint8_t kCtrlPageDown = 118;
inline constexpr uint8_t kCtrlHome = 119;
}  // namespace scan_code

// The keystroke of the key that types `code`, with Shift or Ctrl where the code needs them:
// Backspace for 8, Tab for 9, Ctrl+Enter for 10, Enter for 13, Escape for 27. Codes 128 to 255
// come from no key but from Alt and the keypad, so their scan code is 0.
Keystroke keystroke_for_character(uint8_t code);

// Ctrl with a letter "A" to "Z": codes 1 to 26 with the letter's scan code.
std::optional<Keystroke> ctrl_letter(char letter);

// Alt with a letter "A" to "Z" or a digit: code 0 and the scan code the BIOS gives for it (the
// letter's own; 120 to 129 for the digits 1 to 9 and 0).
std::optional<Keystroke> alt_key(char letter_or_digit);

}  // namespace pq
