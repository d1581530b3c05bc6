// The keyboard poll: the waiting keystroke as a text, or the empty text once input has come.
#include <string>

#include "console/screen.h"
#include "machine/keyboard_buffer.h"

namespace pq {
namespace {

constexpr uint8_t kBreakCode = 3;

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
    // Every program polls only in loops that go on until a key comes, so an empty poll may
    // sleep until input arrives: the loop's next poll finds it. A waiting program then costs
    // nothing at all, and a key, a break or a monitor's end (SIGTERM, or the launcher's death
    // through PR_SET_PDEATHSIG) wakes it at once. A wake without new input sleeps again: the
    // headless player takes the next empty poll (a rise of `waits`) as the program having taken
    // the keys it put in, so that poll must come after them.
    while (machine_.keyboard.arrivals.load() == seen_arrivals) wait_for_arrival(machine_, seen_arrivals);
  }
  return Text();
}

void Screen::set_idle_wait(std::function<void()> idle_wait) { idle_wait_ = std::move(idle_wait); }

}  // namespace pq
