// What the suite costs while it waits for a key in a terminal: the launcher with the terminal
// monitor in a tmux of its own (on a socket of its own), and each suite program this build has
// as the first program. tmux's own server, the terminal, is not counted, as the X server is not
// for the window.
//
//   idle CPU:  CPU time of the monitor and of the program together, as a share of one core
//              (target: under 0.1 %)
//   wake-ups:  how often the monitor's threads and the program wake, together, a second
//              (target: under 5)

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/figure_table.h"
#include "bench/idle_measure.h"
#include "bench/process_cpu.h"
#include "bench/program_on_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace pq::bench;

constexpr const char* kFigures = "idle in a terminal: CPU, wake-ups";

// What a shell command prints; the paths in it are the benchmark's own.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char block[256];
    while (size_t got = fread(block, 1, sizeof block, pipe)) out.append(block, got);
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The launcher with its terminal monitor in a detached tmux session of 200 x 60 cells.
class SuiteInATerminal {
 public:
  SuiteInATerminal(const SuiteDrive& drive, const char* first_program)
      : tmux_("tmux -u -S " + (drive.folder() / (std::string(first_program) + ".tmux")).string() + " ") {
    output_of(tmux_ + "new-session -d -s pq -x 200 -y 60 'exec " PQ_PIXELQUILTER_EXE
              " --monitor terminal --dir " + drive.folder().string() + " " + first_program + "'");
    launcher_ = static_cast<pid_t>(std::atoi(output_of(tmux_ + "display-message -p -t pq:0 '#{pane_pid}'").c_str()));
    auto give_up = Clock::now() + 10s;
    while (launcher_ > 0 && (program_ = child_of(launcher_)) <= 0 && Clock::now() < give_up) {
      std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(2s);  // drawn, then waiting
  }
  ~SuiteInATerminal() { output_of(tmux_ + "kill-server 2>/dev/null"); }
  SuiteInATerminal(const SuiteInATerminal&) = delete;
  SuiteInATerminal& operator=(const SuiteInATerminal&) = delete;

  bool running() const { return program_ > 0; }
  pid_t launcher() const { return launcher_; }
  pid_t program() const { return program_; }

 private:
  std::string tmux_;
  pid_t launcher_ = -1;
  pid_t program_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  // The terminal as a person's: no display to prefer, no tmux around, a UTF-8 locale.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("TMUX");
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  const SuiteDrive drive("terminal_idle_bench");
  return print_idle_of_each_program(
      "idle in a terminal", "tmux (Debian package tmux) or the launcher started nothing",
      [&](const SuiteProgram& program) { return SuiteInATerminal(drive, program.dos_name); });
}
