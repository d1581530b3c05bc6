#pragma once
// The launcher's command line: pixelquilter [OPTIONS] [PROGRAM].

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "launcher/printer_choice.h"

namespace pq {

enum class MonitorKind { window, terminal, headless, web };

struct LauncherOptions {
  std::string program = "PQMENU.EXE";  // DOS name of the first program
  std::optional<std::string> dir;      // the drive folder, used as it is
  std::optional<MonitorKind> monitor;  // none: the launcher chooses
  // The key script, "-" for standard input: played headless, or as a demonstration in the
  // window and the terminal.
  std::optional<std::string> keys;
  std::optional<std::string> dump;     // the dump folder
  std::optional<std::chrono::milliseconds> timeout;  // headless; 30 s when not given
  std::optional<std::string> record;   // window, terminal and web: the key script the session writes
  bool overwrite_record = false;       // the record may replace a file that is there
  std::optional<std::string> listen;   // web: ADDRESS:PORT, checked; none: 127.0.0.1 and a free port
  std::optional<PrinterChoice> printer;  // none: the default queue if there is one, else a file
  std::optional<PrinterFaultChoice> printer_fault;
  // --drive LETTER=DIR: further drives of the virtual disk by upper-case letter (not C:, which
  // is the drive folder).
  std::map<char, std::string> drives;
  bool help = false;
  bool version = false;

  // Whether an option was given that only the headless monitor takes.
  bool has_headless_options() const { return keys || dump || timeout; }
  // Whether the options choose the headless monitor when --monitor does not: a script or dumps
  // without a person's session to record.
  bool asks_for_headless() const { return has_headless_options() && !record; }
};

// The exit status of a run whose record (--record) could not be written whole, however it ended.
inline constexpr int kRecordFailedStatus = 4;

struct UsageError {
  std::string message;
};

// Reads the arguments after the launcher's own name. "--name value" and "--name=value" are
// both accepted; "--" ends the options.
std::variant<LauncherOptions, UsageError> parse_launcher_options(
    const std::vector<std::string>& arguments);

std::optional<MonitorKind> monitor_kind_named(const std::string& name);
const char* name_of(MonitorKind kind);

// The text of --help.
std::string launcher_help(const std::string& default_drive_folder);

}  // namespace pq
