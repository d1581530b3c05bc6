/*
 * Handles what happens before a run starts: it answers help, version and usage errors, decides
 * which executable should run the suite, and replaces the process when that is the other one. The
 * decision reads only the arguments, environment variables and standard output, so no display is
 * opened for it. Callers ask answer_from_command_line first, since part_for_run returns none for
 * those cases without printing anything.
 */
#include "launcher/monitors_hand_over.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <variant>

#include "host/suite_layout.h"
#include "launcher/drive_folder.h"
#include "launcher/launcher.h"
#include "launcher/launcher_options.h"
#include "launcher/monitor_choice.h"

extern char** environ;

namespace pq {

namespace {

std::string default_drive_description() {
  std::optional<std::filesystem::path> folder = default_drive_folder();
  return folder ? folder->string() : "(none: neither XDG_DATA_HOME nor HOME is set)";
}

// An empty value counts as unset, so DISPLAY="" does not name a display.
bool is_set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

// A namespace-scope const is internal to its file by default; the extern declaration in
// monitor_choice.h, included above, makes this one visible to other files.
const char* const kNothingCanShow =
    "nothing can show the suite here: no display can be opened and standard output is no "
    "terminal. To run it without either, give it a key script: pixelquilter --monitor headless "
    "--keys FILE --dump DIR (see pixelquilter --help)";

std::optional<int> answer_from_command_line(const std::vector<std::string>& arguments) {
  const auto parsed = parse_launcher_options(arguments);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "pixelquilter: %s (see pixelquilter --help)\n", usage->message.c_str());
    return kUsageStatus;
  }
  const LauncherOptions& options = std::get<LauncherOptions>(parsed);
  // Help is tested before version, so a command line with both prints only the help.
  if (options.help) {
    std::fputs(launcher_help(default_drive_description()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("pixelquilter %s\n", PQ_VERSION);
    return 0;
  }
  return std::nullopt;
}

StartPlace this_start_place() {
  return StartPlace{is_set("DISPLAY") || is_set("WAYLAND_DISPLAY") || is_set("SDL_VIDEODRIVER"),
                    isatty(STDOUT_FILENO) == 1};
}

// Follows the order of choose_monitor, but a display only has to be named here, not answer. With
// DISPLAY set to a dead server and output piped, this gives monitors, while choose_monitor can
// still find nothing to show the suite.
LauncherPart part_for_run(const std::vector<std::string>& arguments, const StartPlace& place) {
  const auto parsed = parse_launcher_options(arguments);
  const auto* options = std::get_if<LauncherOptions>(&parsed);
  // What the command answers itself goes nowhere; a wrong command line among it.
  if (options == nullptr || options->help || options->version) return LauncherPart::none;
  if (options->monitor) {
    return *options->monitor == MonitorKind::headless ? LauncherPart::headless : LauncherPart::monitors;
  }
  if (options->asks_for_headless()) return LauncherPart::headless;
  if (place.display_named || place.stdout_is_terminal) return LauncherPart::monitors;
  return LauncherPart::none;
}

int hand_over_to(const std::string& launcher, const char* part, char** argv) {
  const std::string path = launcher_part_of(launcher, part).string();
  // argv[0] points into `path`, which therefore has to stay alive until execve has run.
  argv[0] = const_cast<char*>(path.c_str());
  // On success execve does not return, so the lines below run only on failure, with errno still
  // holding its reason. Passing environ gives the new process the same display variables that led
  // to this choice.
  execve(path.c_str(), argv, environ);
  std::fprintf(stderr, "pixelquilter: cannot start %s, the part of the launcher that runs the suite: %s\n",
               path.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace pq
