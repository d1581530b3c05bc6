// The keyboard poll: the waiting keystroke as a text, never a wait for one.
#include <chrono>
#include <string>

#include "console/screen.h"
#include "machine/keyboard_buffer.h"

namespace pq {
namespace {

constexpr uint8_t kBreakCode = 3;
// How long an empty poll sleeps on the key-arrival signal. A key that arrives meanwhile ends
// the sleep at once, so this only bounds how often a spinning key loop wakes up: 200 times a
// second keeps a waiting program well under 1 % of a core.
constexpr std::chrono::microseconds kIdleWait{5000};

Text keystroke_text(Keystroke key) {
  if (key.code != 0) return Text(std::string(1, static_cast<char>(key.code)));
  // A key without a character: code 0, then the scan code (the up arrow is 0 and 72).
  return Text(std::string{'\0', static_cast<char>(key.scan)});
}

}  // namespace

Text Screen::poll_key() {
  // Read before the buffer, so that a key arriving between the read and the sleep is not slept
  // through.
  uint32_t seen_arrivals = machine_.keyboard.arrivals.load();
  KeyboardRead read = take_key(machine_);
  if (read.break_pending) return Text(std::string(1, static_cast<char>(kBreakCode)));
  if (read.keystroke) return keystroke_text(*read.keystroke);
  if (idle_wait_) {
    idle_wait_();
  } else {
    wait_for_arrival(machine_, seen_arrivals, kIdleWait);
  }
  return Text();
}

void Screen::set_idle_wait(std::function<void()> idle_wait) { idle_wait_ = std::move(idle_wait); }

}  // namespace pq
