#pragma once
// The launcher comes as two executables. `pixelquilter`, the command, answers --version, --help
// and a wrong command line from its command line alone and runs a headless run itself, loading
// nothing but the C library; every run that may show the window or the terminal it hands over,
// with the same arguments, to `pixelquilter-monitors` beside the suite's programs (SDL alone
// brings some fifty shared libraries). A second execve costs a headless run more than the
// headless monitor and the printouts cost --version.

#include <optional>
#include <string>
#include <vector>

namespace pq {

// What the launcher answers from its command line alone, before it makes anything: a wrong
// command line (status 2), --help, --version. Nothing when the arguments ask for a run.
std::optional<int> answer_from_command_line(const std::vector<std::string>& arguments);

// What the environment tells of a window or a terminal before any library tries them.
struct StartPlace {
  bool display_named = false;  // DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER is set
  bool stdout_is_terminal = false;
};
StartPlace this_start_place();

// Which part runs a run of these arguments: the one with the monitors where the window or the
// terminal is asked for by --monitor, or left to the choice of the monitor where a display is
// named or standard output is a terminal; the command itself where the options ask for the
// headless monitor; none when nothing can show the suite, which the command says itself
// (kNothingCanShow).
enum class LauncherPart { monitors, headless, none };
LauncherPart part_for_run(const std::vector<std::string>& arguments, const StartPlace& place);

// Replaces this process by the part `part` of the launcher `launcher`'s tree, with `argv`;
// returns only when that cannot be done, with what the launcher says and its status.
int hand_over_to(const std::string& launcher, const char* part, char** argv);

}  // namespace pq
