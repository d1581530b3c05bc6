#include "launcher/monitors_hand_over.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "host/suite_layout.h"
#include "launcher/launcher_options.h"

extern char** environ;

namespace pq {

namespace {

bool is_set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

StartPlace this_start_place() {
  return StartPlace{is_set("DISPLAY") || is_set("WAYLAND_DISPLAY") || is_set("SDL_VIDEODRIVER"),
                    isatty(STDOUT_FILENO) == 1};
}

bool wants_window_or_terminal(const std::vector<std::string>& arguments, const StartPlace& place) {
  const auto parsed = parse_launcher_options(arguments);
  const auto* options = std::get_if<LauncherOptions>(&parsed);
  if (options == nullptr || options->help || options->version) return false;
  if (options->monitor) return *options->monitor != MonitorKind::headless;
  if (options->asks_for_headless()) return false;
  return place.display_named || place.stdout_is_terminal;
}

int hand_over_to_monitors(const std::string& launcher, char** argv) {
  const std::string monitors = monitors_launcher_of(launcher).string();
  argv[0] = const_cast<char*>(monitors.c_str());
  execve(monitors.c_str(), argv, environ);
  std::fprintf(stderr, "pixelquilter: cannot start %s, the window's and the terminal's part of the launcher: %s\n",
               monitors.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace pq
