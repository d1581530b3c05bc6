#pragma once
// Where the terminal monitor sleeps while the suite waits: until a key arrives on the
// terminal, the picture or the speaker changes, the chain of programs ends, the terminal
// changes its size, or a signal asks the launcher to stop (SIGINT, SIGTERM, SIGHUP).
//
// Signals arrive through a pipe that their handlers write (SIGCHLD tells of the chain's end,
// SIGWINCH of a resize), so one poll() waits for all of them and for the terminal. The machine
// is shared memory, which wakes no poll(); a small thread sleeps on the machine's monitor bell
// instead (monitor/machine_news.h) and makes an eventfd readable once per change until the
// monitor has taken it.

#include <atomic>
#include <functional>
#include <thread>

#include "machine/machine_state.h"
#include "monitor/machine_news.h"

namespace pq {

struct Wakeup {
  bool input = false;    // the terminal has bytes to read
  bool hung_up = false;  // the terminal is gone
  bool machine = false;  // the picture or the speaker changed
  bool resized = false;
  bool child = false;    // a child process ended
  int stop_signal = 0;   // SIGINT, SIGTERM or SIGHUP arrived; 0 for none
};

class TerminalWakeups {
 public:
  // Catches the signals (until destroyed) and starts watching the machine. `own_news` gives a
  // value of the monitor's own that is news when it changes (a notice posted, a demonstration
  // ended); whoever changes it rings the machine's monitor bell after.
  explicit TerminalWakeups(MachineState& machine, std::function<uint32_t()> own_news = {});
  ~TerminalWakeups();
  TerminalWakeups(const TerminalWakeups&) = delete;
  TerminalWakeups& operator=(const TerminalWakeups&) = delete;

  // Sleeps until something of the above happened, or `timeout_ms` passed (-1: no limit);
  // `input_fd` is the terminal.
  Wakeup wait(int input_fd, int timeout_ms = -1);

 private:
  // `generation` and `serial` are what the monitor's first frame shows at the least.
  void watch_machine(MachineLook first);

  MachineState& machine_;
  std::function<uint32_t()> own_news_;
  int machine_event_ = -1;
  std::atomic<bool> posted_{false};
  std::atomic<bool> stopping_{false};
  std::thread watcher_;
};

}  // namespace pq
