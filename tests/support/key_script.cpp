/*
 * Puts the script's keys into the machine's keyboard buffer, one for each call of the wait that
 * the constructor sets on the screen.
 */
#include "tests/support/key_script.h"

#include <utility>

#include "machine/keyboard_buffer.h"
#include "monitor/pc_keyboard.h"

namespace pq::test {

Keystroke key(char code) { return keystroke_for_character(static_cast<uint8_t>(code)); }

KeyScript::KeyScript(Screen& screen, std::vector<Keystroke> keys)
    : machine_(screen.machine()), keys_(std::move(keys)) {
  screen.set_idle_wait([this] { deliver_next(); });
}

void KeyScript::deliver_next() {
  // Thrown before the index moves, so a further wait throws again.
  if (next_ == keys_.size()) throw ScriptEnded{};
  put_key(machine_, keys_[next_++]);
}

}  // namespace pq::test
