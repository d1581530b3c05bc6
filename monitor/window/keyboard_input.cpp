#include "monitor/window/keyboard_input.h"

#include "monitor/typed_text.h"

namespace pq {
namespace {

KeyAction keystroke_action(Keystroke keystroke) {
  return {KeyAction::Kind::keystroke, keystroke};
}

// With only the right Alt held, a typing key that typed text was AltGr on a layout that has
// it: the text is the character.
bool typed_with_alt_gr(SDL_Scancode scancode, KeyModifiers modifiers, std::string_view typed) {
  return !typed.empty() && modifiers.right_alt && !modifiers.left_alt && !modifiers.ctrl &&
         is_typing_key(scancode);
}

}  // namespace

std::vector<KeyAction> KeyboardInput::key_down(SDL_Scancode scancode, SDL_Keycode keycode,
                                               KeyModifiers modifiers, std::string_view typed) {
  MappedKey mapped = map_key(scancode, keycode, modifiers);
  if (typed_with_alt_gr(scancode, modifiers, typed)) {
    return characters(typed, map_key(scancode, keycode, KeyModifiers{}).keystroke.scan);
  }
  switch (mapped.role) {
    case KeyRole::none: return {};
    case KeyRole::keystroke: return {keystroke_action(mapped.keystroke)};
    case KeyRole::character: return characters(typed, mapped.keystroke.scan);
    case KeyRole::alt_keypad_digit:
      alt_code_ = (alt_code_.value_or(0) * 10 + mapped.keystroke.code) % 256;
      return {};
    case KeyRole::break_key: return {{KeyAction::Kind::press_break, {}}};
    case KeyRole::toggle_full_screen: return {{KeyAction::Kind::toggle_full_screen, {}}};
    case KeyRole::screenshot: return {{KeyAction::Kind::screenshot, {}}};
  }
  return {};
}

std::vector<KeyAction> KeyboardInput::key_up(SDL_Scancode scancode) {
  if (scancode != SDL_SCANCODE_LALT && scancode != SDL_SCANCODE_RALT) return {};
  std::optional<int> typed_code = alt_code_;
  alt_code_.reset();
  // The BIOS stores nothing for a code of 0.
  if (!typed_code || *typed_code == 0) return {};
  return {keystroke_action(Keystroke{static_cast<uint8_t>(*typed_code), 0})};
}

void KeyboardInput::reset() { alt_code_.reset(); }

std::vector<KeyAction> KeyboardInput::text(std::string_view typed) { return characters(typed, 0); }

std::vector<KeyAction> KeyboardInput::characters(std::string_view typed, uint8_t scan) {
  std::vector<KeyAction> actions;
  for (char32_t character : decode_utf8(typed)) {
    std::optional<uint8_t> code = cp437_of_typed_character(character);
    if (code) actions.push_back(keystroke_action(Keystroke{*code, 0}));
  }
  // A dead key's accent that did not combine comes before the character of the key pressed,
  // which alone is that key's.
  if (!actions.empty()) actions.back().keystroke.scan = scan;
  return actions;
}

}  // namespace pq
