#pragma once
// Feeds a program in-process with keys: every time its keyboard poll finds the buffer empty, the
// next key of the script goes in, one per wait, as a person would type. When the script is used
// up the wait throws ScriptEnded, which no runner catches, so the test gets the machine back
// just as the program left it while it waited for more.

#include <cstddef>
#include <vector>

#include "console/screen.h"
#include "monitor/pc_keyboard.h"

namespace pq::test {

struct ScriptEnded {};

// A key that gives a character, with the scan code of its key on the US PC keyboard; a key with
// no character is {0, scan}.
Keystroke key(char code);
inline constexpr Keystroke kUpArrow{0, scan_code::kUp};

class KeyScript {
 public:
  KeyScript(Screen& screen, std::vector<Keystroke> keys);
  // The poll's wait holds on to this object.
  KeyScript(const KeyScript&) = delete;
  KeyScript& operator=(const KeyScript&) = delete;
  // Keys not delivered yet.
  size_t left() const { return keys_.size() - next_; }

 private:
  void deliver_next();

  MachineState& machine_;
  std::vector<Keystroke> keys_;
  size_t next_ = 0;
};

}  // namespace pq::test
