// What the suite costs while it waits for a key in a window: the launcher with the window
// monitor on an X server of its own (Xvfb), and each suite program this build has as the first
// program (the menu, the editor, the displayer at its name box).
//
//   idle CPU:  CPU time of the monitor and of the program together, as a share of one core
//              (target: under 0.1 %)
//   wake-ups:  how often the monitor's threads and the program wake, together, a second
//              (target: under 5)
//
// And at a name prompt (the menu's "Poster Name :", the editor's save), where the cursor
// blinks: the launcher and the X server together (targets: under 0.5 % of a core, under 10
// wake-ups a second). The server shows the blink itself from presents the window queued seconds
// ahead, so it wakes 7.5 times a second, once a phase, which is the floor; the launcher wakes
// for a top-up every few seconds. The same prompt with the window blinking the cursor by its own
// timer (PIXELQUILTER_NO_PRESENT, as where a server has no Present) is measured beside it.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/figure_table.h"
#include "bench/idle_measure.h"
#include "bench/process_cpu.h"
#include "bench/program_on_machine.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace pq::bench;

constexpr const char* kFigures = "idle in a window: CPU, wake-ups; at a blinking name prompt";

// The launcher with its window and its first program, on the given X server.
class SuiteInAWindow {
 public:
  // With `keys`, the program is first taken there by the window's demonstration of them.
  SuiteInAWindow(const std::string& display, const SuiteDrive& drive, const char* first_program,
                 const std::string& keys = "", const std::vector<std::string>& environment = {}) {
    std::vector<std::string> arguments{PQ_PIXELQUILTER_EXE, "--monitor", "window", "--dir",
                                       drive.folder().string()};
    if (!keys.empty()) {
      const std::string script = (drive.folder() / "keys.txt").string();
      std::ofstream(script) << keys;
      arguments.insert(arguments.end(), {"--keys", script});
    }
    arguments.emplace_back(first_program);
    std::vector<std::string> variables{"DISPLAY=" + display};
    variables.insert(variables.end(), environment.begin(), environment.end());
    launcher_ = start_child(arguments, variables);
    auto give_up = Clock::now() + 10s;
    while ((program_ = child_of(launcher_)) <= 0 && Clock::now() < give_up) std::this_thread::sleep_for(10ms);
    // The window opens and the program draws its screen, then both wait.
    std::this_thread::sleep_for(2s);
  }
  ~SuiteInAWindow() { end_child(launcher_); }
  SuiteInAWindow(const SuiteInAWindow&) = delete;
  SuiteInAWindow& operator=(const SuiteInAWindow&) = delete;

  bool running() const { return program_ > 0; }
  pid_t launcher() const { return launcher_; }
  pid_t program() const { return program_; }

 private:
  pid_t launcher_ = -1;
  pid_t program_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  XServer x_server;
  if (!x_server.running()) {
    print_missing("idle in a window", "Xvfb (Debian package xvfb) did not start", "< 0.1 %");
    return 1;
  }
  const SuiteDrive drive("window_idle_bench");
  int status = print_idle_of_each_program(
      "idle in a window", "the launcher started nothing",
      [&](const SuiteProgram& program) { return SuiteInAWindow(x_server.display(), drive, program.dos_name); });
  struct Prompt {
    const char* shown;
    const char* first_program;
    const char* keys;
    const char* blink;
    std::vector<std::string> environment;
  };
  for (const Prompt& prompt :
       {Prompt{"the menu's poster name", "PQMENU.EXE", "2", "cursor blinking", {}},
        Prompt{"the editor's save", "PQEDIT.EXE", "S", "cursor blinking", {}},
        Prompt{"the menu's poster name", "PQMENU.EXE", "2", "blinking by the window's timer",
               {"PIXELQUILTER_NO_PRESENT=1"}}}) {
    SuiteInAWindow suite(x_server.display(), drive, prompt.first_program, prompt.keys, prompt.environment);
    const std::string place = std::string("window at ") + prompt.shown + ", " + prompt.blink;
    const bool reference = !prompt.environment.empty();
    if (!suite.running()) {
      print_missing(place, "the launcher started nothing", "< 0.5 %");
      status = 1;
      continue;
    }
    const IdleSamples idle = sample_idle({suite.launcher(), x_server.pid()}, kIdleSamples, kIdleSample);
    print_row(place + ": CPU of the launcher and the X server", idle.cpu_percent, " %",
              reference ? "" : "< 0.5 %", reference ? "where a server has no Present" : "one core");
    print_row(place + ": wake-ups of the launcher and the X server", idle.wakeups_per_second, " /s",
              reference ? "" : "< 10 /s",
              reference ? "where a server has no Present" : "floor 7.5 /s: the server shows each phase");
  }
  return status;
}
