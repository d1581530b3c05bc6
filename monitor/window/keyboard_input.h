#pragma once
// Turns the host's key events into what the PC's keyboard would have done: keystrokes for the
// key buffer, Ctrl+Break, and the monitor's own two keys (F11, F12).
//
// SDL reports a key press and, separately, the text the host's layout typed with it. Both come
// from the same X key event and stand one after the other in the queue, so the window hands
// the text to `key_down` together with its key: a typing key takes its character from the text
// (the layout's) and its scan code from its place; every other key ignores the text.

#include <optional>
#include <string_view>
#include <vector>

#include "machine/machine_state.h"
#include "monitor/window/pc_key_map.h"

namespace pq {

struct KeyAction {
  enum class Kind { keystroke, press_break, toggle_full_screen, screenshot };
  Kind kind = Kind::keystroke;
  Keystroke keystroke{0, 0};

  friend bool operator==(const KeyAction& a, const KeyAction& b) {
    return a.kind == b.kind && a.keystroke.code == b.keystroke.code &&
           a.keystroke.scan == b.keystroke.scan;
  }
};

class KeyboardInput {
 public:
  // A key went down (or repeats); `typed` is the text the layout typed with it, if any.
  std::vector<KeyAction> key_down(SDL_Scancode scancode, SDL_Keycode keycode,
                                  KeyModifiers modifiers, std::string_view typed);
  // A key came up: letting go of Alt ends a code typed on the keypad.
  std::vector<KeyAction> key_up(SDL_Scancode scancode);
  // Text that came without a key of its own (an input method's): characters without a scan
  // code, as the BIOS stores a code typed with Alt and the keypad.
  std::vector<KeyAction> text(std::string_view typed);
  // The window lost the keyboard: a code half typed with Alt is forgotten.
  void reset();

 private:
  std::vector<KeyAction> characters(std::string_view typed, uint8_t scan);

  std::optional<int> alt_code_;  // the code being typed with Alt and the keypad
};

}  // namespace pq
