#pragma once
// What each key of the host's keyboard is on the PC: the character code and scan code that the
// keyboard BIOS stores for it (scan code set 1, US layout), with Shift, Caps Lock, Ctrl, Alt and
// Num Lock applied as the BIOS applies them. Keys are found by their position (SDL's scan
// code), so that the PC's scan codes come out whatever the host's layout; the character a
// layout puts on a key arrives separately as typed text (see keyboard_input.h).

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include "machine/machine_state.h"
#include "monitor/window/break_chord.h"

namespace pq {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool left_alt = false;
  bool right_alt = false;  // Alt on a US layout, AltGr on many others
  bool caps_lock = false;
  bool num_lock = false;

  bool alt() const { return left_alt || right_alt; }
};

KeyModifiers key_modifiers_of(SDL_Keymod mod);

enum class KeyRole {
  none,          // the key gives the program nothing: a modifier, or no BIOS code for the chord
  keystroke,     // `keystroke` goes into the key buffer as it is
  character,     // a key that types a character; `keystroke` is the US layout's, and the
                 // layout's own character, when typed text brings it, takes its place
  alt_keypad_digit,  // Alt held with a keypad digit (`keystroke.code`): a code typed by number
  break_key,     // Ctrl+Break, and the monitor's second chord for it
  toggle_full_screen,  // F11, the monitor's own; the PC's keyboard had no F11
  screenshot,          // F12, likewise
};

struct MappedKey {
  KeyRole role = KeyRole::none;
  Keystroke keystroke{0, 0};
};

// `keycode` is the layout's key (SDL's key code): Ctrl and Alt with a letter go by the letter
// the layout shows, as DOS keyboard drivers do it, so that Ctrl+Z is 26 on every layout.
MappedKey map_key(SDL_Scancode scancode, SDL_Keycode keycode, KeyModifiers modifiers);

// Whether the key's place on the keyboard types characters (letters, digits, signs, the space
// bar): such a key with AltGr types whatever the layout puts there.
bool is_typing_key(SDL_Scancode scancode);

}  // namespace pq
