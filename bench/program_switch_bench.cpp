// How fast one program starts the next: the menu's "3" to the editor waiting for its first key
// with its panel drawn, and the editor's "E" back to the menu waiting at its choice, on a shared
// machine as under the launcher. Beside them, in the same run, a bare fork and execve of a
// trivial program (/bin/true) and the wait for its end: the floor of any program start.
//
//   menu to editor: target median under 5 ms

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/figure_table.h"
#include "bench/program_on_machine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace pq::bench;
using Clock = std::chrono::steady_clock;

constexpr const char* kFigures = "program switch: menu to editor, editor to menu; fork and execve";
constexpr int kSamples = 30;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<double> bare_starts_ms() {
  std::vector<double> samples;
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (int i = 0; i < kSamples; ++i) {
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) break;
    waitpid(pid, nullptr, 0);
    samples.push_back(ms_since(start));
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  const fs::path drive = fs::temp_directory_path() / ("pq_switch_bench_" + std::to_string(getpid()));
  fs::create_directories(drive);
  fs::create_symlink(PQ_PQMENU_EXE, drive / "PQMENU.EXE");
  fs::create_symlink(PQ_PQEDIT_EXE, drive / "PQEDIT.EXE");
  int status = 0;
  {
    ProgramOnMachine menu(PQ_PQMENU_EXE, drive);
    std::vector<double> to_editor, to_menu;
    for (int i = 0; menu.waiting() && i < kSamples; ++i) {
      auto start = Clock::now();
      if (!menu.type('3') || menu.machine().video.mode != pq::VideoMode::graphics320) break;
      to_editor.push_back(ms_since(start));
      start = Clock::now();
      if (!menu.type('E') || menu.machine().video.mode == pq::VideoMode::graphics320) break;
      to_menu.push_back(ms_since(start));
    }
    const Summary floor = summarise(bare_starts_ms());
    const std::string reference = "fork + execve of /bin/true: " + shown(floor.median) + " ms";
    if (to_editor.empty()) {
      print_missing("program switch", "the menu did not start the editor", "< 5 ms");
      status = 1;
    } else {
      print_row("program switch: menu \"3\" to the editor waiting, panel drawn", to_editor, " ms",
                "< 5 ms", reference);
      print_row("program switch: editor \"E\" to the menu waiting", to_menu, " ms", "", reference);
    }
  }
  fs::remove_all(drive);
  return status;
}
