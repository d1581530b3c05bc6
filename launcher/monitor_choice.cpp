/*
 * Settles which monitor a run uses and builds it. The choice goes from explicit options to what
 * the host offers, and the display is probed only when the options leave the choice open.
 * make_monitor then passes the kind to one maker, which copies the launcher options into that
 * monitor's settings; the window, terminal and web makers share make_session for scripts, dumps
 * and records. Failures come back as a null pointer with the reason in `error`, which has to point
 * to a string. A build without PQ_WITH_WINDOW_AND_TERMINAL keeps the same functions, but makes
 * only the headless monitor.
 */
#include "launcher/monitor_choice.h"

#include <unistd.h>

#include "host/suite_layout.h"
#include "monitor/headless/headless_monitor.h"
#ifdef PQ_WITH_WINDOW_AND_TERMINAL
#include "monitor/terminal/terminal_monitor.h"
#include "monitor/web/web_monitor.h"
#include "monitor/window/window_monitor.h"
#endif

namespace pq {
namespace {

constexpr std::chrono::milliseconds kDefaultTimeout{30'000};
// Task bars show an icon at 16 to 48 pixels; SDL hands the window manager this one to scale.
constexpr int kWindowIconSize = 64;

// Takes no `record`, so a headless run leaves the caller's recorder pointer as it was.
// `program_waits` is passed to this maker alone.
std::unique_ptr<Monitor> make_headless(const LauncherOptions& options, MachineState& machine,
                                       std::function<void()> program_waits, std::string* error) {
  HeadlessSettings settings;
  settings.program_waits = std::move(program_waits);
  settings.keys_file = options.keys;
  if (options.dump) settings.dump_folder = *options.dump;
  // `--timeout` replaces the default entirely; without it the run gets 30,000 ms.
  settings.timeout = options.timeout.value_or(kDefaultTimeout);
  return make_headless_monitor(settings, machine, error);
}

#ifdef PQ_WITH_WINDOW_AND_TERMINAL
// The demonstration, the dumps and the record of a session in the window or the terminal, all
// made ready before anything runs, so that a script error or a record that cannot be written
// stops the launcher before the programs start.
std::shared_ptr<SessionKeys> make_session(const LauncherOptions& options, MachineState& machine,
                                          std::string* error,
                                          std::shared_ptr<KeyRecorder>* record) {
  SessionSettings settings;
  if (options.keys) {
    // load_key_script gets `error` directly, so the early return below needs no message of its
    // own. The other steps here work the same way.
    settings.demonstration = load_key_script(*options.keys, error);
    if (!settings.demonstration) return nullptr;
  }
  if (options.dump) {
    if (!make_dump_folder(*options.dump, error)) return nullptr;
    settings.dump_folder = *options.dump;
  }
  // The record comes last: a bad script or dump folder returns before a file that
  // `--overwrite-record` style replacement would touch is opened.
  if (options.record) {
    settings.recorder = KeyRecorder::open(*options.record, error,
                                          options.overwrite_record ? KeyRecorder::Existing::replace
                                                                   : KeyRecorder::Existing::refuse);
    if (!settings.recorder) return nullptr;
    // The caller and the session share ownership of the recorder, so the caller can still finish
    // it after the monitor is gone. `record` may be null, as it is by default in make_monitor.
    if (record) *record = settings.recorder;
  }
  return std::make_shared<SessionKeys>(machine, std::move(settings));
}

std::unique_ptr<Monitor> make_window(const LauncherOptions& options,
                                     const std::filesystem::path& drive, MachineState& machine,
                                     const NoticeBoard* notices, std::string* error,
                                     std::shared_ptr<KeyRecorder>* record) {
  WindowOptions settings;
  settings.drive_folder = drive.string();
  settings.notices = notices;
  // The icon is optional: when the launcher cannot find its own file, the path keeps its default
  // and the window is still made.
  if (std::optional<std::filesystem::path> launcher = own_executable()) {
    settings.icon_path = icon_of_launcher(*launcher, kWindowIconSize).string();
  }
  // make_session has already put the reason in `error` when it returns null, so the makers just
  // pass the null on.
  settings.session = make_session(options, machine, error, record);
  if (!settings.session) return nullptr;
  // The window itself opens once the chain is started (Monitor::open).
  return std::make_unique<WindowMonitor>(machine, settings);
}

std::unique_ptr<Monitor> make_terminal(const LauncherOptions& options, MachineState& machine,
                                       const NoticeBoard* notices, std::string* error,
                                       std::shared_ptr<KeyRecorder>* record) {
  std::shared_ptr<SessionKeys> session = make_session(options, machine, error, record);
  if (!session) return nullptr;
  try {
    // The constructor reports an unusable terminal by throwing; the catch turns that into the
    // null-and-`error` form the callers expect.
    return std::make_unique<TerminalMonitor>(machine, std::move(session), notices);
  } catch (const TerminalUnavailable& unavailable) {
    *error = std::string("cannot show the suite in the terminal: ") + unavailable.what();
    // make_session may have filled `record` by now, so a null monitor does not mean that no
    // recorder was handed out.
    return nullptr;
  }
}

std::unique_ptr<Monitor> make_web(const LauncherOptions& options, const std::filesystem::path& drive,
                                  MachineState& machine, const NoticeBoard* notices, std::string* error,
                                  std::shared_ptr<KeyRecorder>* record) {
  WebOptions settings;
  // Without `--listen` the address that WebOptions starts with stands.
  if (options.listen) settings.listen = *listen_address_of(*options.listen, error);
  settings.drive_folder = drive.string();
  settings.notices = notices;
  settings.session = make_session(options, machine, error, record);
  if (!settings.session) return nullptr;
  try {
    return std::make_unique<WebMonitor>(machine, std::move(settings));
  } catch (const WebUnavailable& unavailable) {
    *error = unavailable.what();
    return nullptr;
  }
}
#else
// The headless launcher hands every start that may want these to the one that has them.
std::unique_ptr<Monitor> make_window(const LauncherOptions&, const std::filesystem::path&,
                                     MachineState&, const NoticeBoard*, std::string* error,
                                     std::shared_ptr<KeyRecorder>*) {
  *error = "cannot open a window: this launcher has only the headless monitor";
  return nullptr;
}

std::unique_ptr<Monitor> make_terminal(const LauncherOptions&, MachineState&, const NoticeBoard*,
                                       std::string* error, std::shared_ptr<KeyRecorder>*) {
  *error = "cannot show the suite in the terminal: this launcher has only the headless monitor";
  return nullptr;
}

std::unique_ptr<Monitor> make_web(const LauncherOptions&, const std::filesystem::path&, MachineState&,
                                  const NoticeBoard*, std::string* error, std::shared_ptr<KeyRecorder>*) {
  *error = "cannot serve the suite to a browser: this launcher has only the headless monitor";
  return nullptr;
}
#endif

}  // namespace


HostDisplay this_host_display() {
#ifdef PQ_WITH_WINDOW_AND_TERMINAL
  // isatty looks at standard output alone, so a run with its output piped to a file counts as
  // having no terminal even when its input is one.
  return HostDisplay{window_display_available(), isatty(STDOUT_FILENO) == 1};
#else
  // Only a start with neither a display nor a terminal stays with this launcher.
  return HostDisplay{false, false};
#endif
}

// The order of the tests is the precedence. For example, a key script on a host with a display
// gives headless, but the same script together with a record gives the window, because
// asks_for_headless is false once a record is asked for.
std::optional<MonitorKind> choose_monitor(const LauncherOptions& options, const HostDisplay& host) {
  if (options.monitor) return *options.monitor;
  if (options.asks_for_headless()) return MonitorKind::headless;
  if (host.display_available) return MonitorKind::window;
  if (host.stdout_is_terminal) return MonitorKind::terminal;
  return std::nullopt;
}

std::optional<MonitorKind> choose_monitor_here(const LauncherOptions& options) {
  // This condition has to match the first two tests of choose_monitor. When it holds, the empty
  // HostDisplay is never read; if it held where those tests fail, both fields would be false and
  // the result would be none even on a host with a display.
  bool chosen = options.monitor || options.asks_for_headless();
  return choose_monitor(options, chosen ? HostDisplay{} : this_host_display());
}

std::unique_ptr<Monitor> make_monitor(MonitorKind kind, const LauncherOptions& options,
                                      const std::filesystem::path& drive, MachineState& machine,
                                      const NoticeBoard* notices, std::string* error,
                                      std::shared_ptr<KeyRecorder>* record,
                                      std::function<void()> program_waits) {
  // There is no default case; the lines after the switch answer a value outside the enumeration,
  // so that the function still sets `error` and returns null.
  switch (kind) {
    case MonitorKind::headless: return make_headless(options, machine, std::move(program_waits), error);
    case MonitorKind::window: return make_window(options, drive, machine, notices, error, record);
    case MonitorKind::terminal: return make_terminal(options, machine, notices, error, record);
    case MonitorKind::web: return make_web(options, drive, machine, notices, error, record);
  }
  *error = "no such monitor";
  return nullptr;
}

}  // namespace pq
