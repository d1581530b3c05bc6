#pragma once
// The page's key events as the PC's keystrokes. The page sends what the browser says of each
// key: its place on the keyboard (KeyboardEvent.code, "KeyA", "ArrowUp"), the character the
// layout typed (KeyboardEvent.key when it is one character) and the modifiers. The place is
// turned into the key position the window's keyboard table is indexed by, and from there the
// window's own mapping runs, so a key gives in a tab exactly what it gives in the window.

#include <SDL_scancode.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/window/keyboard_input.h"

namespace pq {

// The key position of a KeyboardEvent.code; nothing for a code the PC's keyboard has no key for.
std::optional<SDL_Scancode> scancode_of_key_code(std::string_view code);

struct WebKey {
  bool down = true;  // keydown (or its repeat); false for keyup
  std::string code;  // KeyboardEvent.code
  std::string key;   // KeyboardEvent.key: a character, or a name such as "Enter" or "Dead"
  bool shift = false, ctrl = false, alt = false, alt_graph = false;
  bool caps_lock = false, num_lock = false;
};

// What the key does, through the window's keyboard input (which keeps the code typed with Alt
// and the keypad between events, so one per tab).
std::vector<KeyAction> web_key_actions(KeyboardInput& input, const WebKey& key);

// Text pasted into the page as the keys that type it: a line end is Enter, a character of the
// US keyboard its key, any other character of code page 437 its code without a scan code (as
// the BIOS stores a code typed with Alt and the keypad); what has no code is left out.
std::vector<Keystroke> pasted_keys(std::string_view text);

}  // namespace pq
