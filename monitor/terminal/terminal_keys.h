#pragma once
// The terminal's keys as the PC's keyboard BIOS would have stored them. ncurses reads the
// terminal's byte sequences and names the keys (through terminfo); this turns what it read into
// keystrokes with the character codes and scan codes of the US PC keyboard.
//
// A terminal sends Alt with a key as Escape followed by the key at once; the monitor reads the
// key that came together with an Escape and asks `alt_form` for it.

#include <cstdint>
#include <optional>
#include <string>

#include "machine/machine_state.h"

namespace pq {

// One key as ncurses read it: a character, or a key code (KEY_UP, KEY_F(1), ...) with the name
// terminfo gives the extended ones ("kLFT5" is Ctrl+Left).
struct TerminalKey {
  bool is_key_code = false;
  uint32_t value = 0;  // the character, or the key code
  std::string name;    // the key code's terminfo name, for the extended codes
};

struct DecodedKey {
  enum class Kind {
    nothing,      // the PC stores nothing for it
    keystroke,    // `keystroke` goes into the key buffer
    press_break,  // Ctrl+Break (kTerminalBreakKey)
    leave,        // the monitor's key that ends the suite (kTerminalLeaveKey)
    mark_dump,    // the monitor's dump key (kTerminalDumpKey): a dump, and a mark in the record
    next_view,    // the monitor's view key (kTerminalViewKey)
    resize,       // the terminal changed its size
  };
  Kind kind = Kind::nothing;
  Keystroke keystroke{0, 0};
};

DecodedKey decode_key(const TerminalKey& key);

// Alt with the key that followed an Escape: Alt with a letter or digit, or Alt with F1 to F10.
// None for other keys, which then are keys of their own after an Escape.
std::optional<Keystroke> alt_form(const TerminalKey& key);

inline constexpr uint32_t kEscapeCharacter = 27;

}  // namespace pq
