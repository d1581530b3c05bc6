#pragma once
// The window monitor: the machine shown in one SDL window, with its keyboard and its speaker.
// The window belongs to the monitor, not to a program, so it stays open while the programs of
// the chain replace one another, as a PC's monitor stays on when DOS loads the next program.

#include <memory>
#include <string>

#include "machine/machine_state.h"
#include "monitor/window/display_connection.h"
#include "monitor/monitor.h"
#include "monitor/notice_board.h"
#include "monitor/program_chain.h"
#include "monitor/session/session_keys.h"

namespace pq {

struct WindowOptions {
  std::string drive_folder = ".";  // where F12 saves its screenshots
  bool full_screen = false;
  std::string icon_path;  // the suite's icon as a PNG; none: SDL's own
  // The demonstration, dumps and record of the session; none: the person's keys only.
  std::shared_ptr<SessionKeys> session;
  // The launcher's news for the person, shown in the title for a while; none: no news.
  const NoticeBoard* notices = nullptr;
};

class WindowMonitor : public Monitor {
 public:
  // Ready to open the window; touches no display yet, so that the chain can start meanwhile.
  WindowMonitor(MachineState& machine, const WindowOptions& options);
  ~WindowMonitor() override;
  WindowMonitor(const WindowMonitor&) = delete;
  WindowMonitor& operator=(const WindowMonitor&) = delete;

  // Opens the window, showing the machine's screen at once: with the chain already started, the
  // first picture is the first program's. False, with `error` saying "cannot open a window: "
  // and why, when there is no display to open it on.
  bool open(std::string* error) override;

  // Shows the machine and feeds it keys until the window is closed. Closing the window while
  // the chain runs ends the chain; a chain that ends by itself leaves its last screen in the
  // window until a key or the close button closes it. Returns the chain's exit status, or 0
  // when the window was closed while the chain ran. Opens the window first where `open` has
  // not, and throws WindowUnavailable when it cannot.
  int watch(ProgramChain& chain) override;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens the window and runs it; throws WindowUnavailable when no window can be opened.
int run_window_monitor(MachineState& machine, ProgramChain& chain, const WindowOptions& options);

}  // namespace pq
