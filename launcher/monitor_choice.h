#pragma once
// Which monitor shows the machine, and the one place where the launcher finds each monitor.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "launcher/launcher_options.h"
#include "monitor/monitor.h"
#include "monitor/notice_board.h"
#include "monitor/session/key_recorder.h"

namespace pq {

// What the launcher can tell about where it runs.
struct HostDisplay {
  bool display_available = false;   // a window can be opened
  bool stdout_is_terminal = false;
};

// Whether a window opens on DISPLAY or WAYLAND_DISPLAY, and standard output, as the process
// finds them.
HostDisplay this_host_display();

// A window where a display can be opened, else the terminal when standard output is one.
// Options that only the headless monitor takes choose it. None when nothing can show the suite:
// the headless monitor is for scripts and is only had by asking for it.
std::optional<MonitorKind> choose_monitor(const LauncherOptions& options, const HostDisplay& host);

// The same choice for this process. The display is tried only when the options leave the
// choice open, since trying one that does not answer can take long.
std::optional<MonitorKind> choose_monitor_here(const LauncherOptions& options);

// What the launcher says when nothing can show the suite.
extern const char* const kNothingCanShow;

// The monitor of that kind on the machine, made ready before any program runs (the window is
// opened by Monitor::open once the chain is started); `drive` is the
// drive folder (the window saves its screenshots there); `notices` the launcher's news for the
// person (what became of a print run), which the window and the terminal show. Empty with
// `error` set when it cannot be made, or when this build has no monitor of that kind. With
// `record`, the session's record of --record, if any, so the launcher can finish it and tell
// whether it was written whole. `program_waits` is called each time a program waits for a key
// where the headless monitor plays.
std::unique_ptr<Monitor> make_monitor(MonitorKind kind, const LauncherOptions& options,
                                      const std::filesystem::path& drive, MachineState& machine,
                                      const NoticeBoard* notices, std::string* error,
                                      std::shared_ptr<KeyRecorder>* record = nullptr,
                                      std::function<void()> program_waits = {});

}  // namespace pq
