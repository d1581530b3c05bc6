#pragma once
// The launcher comes as two executables. `pixelquilter`, the command, holds everything but the
// window and the terminal, so that `--version`, `--help` and a headless run load no graphics or
// terminal library at all (SDL alone brings some fifty shared libraries); a start that may show
// the suite in a window or a terminal hands itself over, with the same arguments, to
// `pixelquilter-monitors`, the same launcher with every monitor, which stands beside the
// suite's programs.

#include <optional>
#include <string>
#include <vector>

namespace pq {

// What the environment tells of a window or a terminal before any library tries them.
struct StartPlace {
  bool display_named = false;  // DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER is set
  bool stdout_is_terminal = false;
};
StartPlace this_start_place();

// Whether these arguments need the window or the terminal: asked for by --monitor, or left to
// the choice of the monitor where a display is named or standard output is a terminal. A wrong
// command line, --help, --version, a headless run and a start that nothing can show do not.
bool wants_window_or_terminal(const std::vector<std::string>& arguments, const StartPlace& place);

// Replaces this process by the launcher with every monitor of the launcher `launcher`'s tree,
// with `argv`; returns only when that cannot be done, with what the launcher says and its status.
int hand_over_to_monitors(const std::string& launcher, char** argv);

}  // namespace pq
