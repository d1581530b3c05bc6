// What the suite costs while it waits at its menu in a window: the launcher with the window
// monitor on an X server of its own (Xvfb), and the menu it runs.
//
//   idle CPU:  CPU time of the monitor and of the menu together, as a share of one core
//              (target: under 0.1 %)
//   wake-ups:  how often the monitor's threads and the menu wake, together, a second
//              (target: under 5)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/figure_table.h"
#include "bench/process_cpu.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace pq::bench;

constexpr const char* kFigures = "idle in a window: CPU, wake-ups";
constexpr int kSamples = 5;
constexpr auto kSample = 2s;

// The launcher with its window and the menu, on the given X server.
class SuiteInAWindow {
 public:
  explicit SuiteInAWindow(const std::string& display) {
    drive_ = fs::temp_directory_path() / ("pq_window_bench_" + std::to_string(getpid()));
    fs::create_directories(drive_);
    fs::create_symlink(PQ_PQMENU_EXE, drive_ / "PQMENU.EXE");
    launcher_ = start_child({PQ_PIXELQUILTER_EXE, "--monitor", "window", "--dir", drive_.string()},
                            {"DISPLAY=" + display});
    auto give_up = Clock::now() + 10s;
    while ((menu_ = child_of(launcher_)) <= 0 && Clock::now() < give_up) std::this_thread::sleep_for(10ms);
    // The window opens and the menu draws its screen, then both wait.
    std::this_thread::sleep_for(2s);
  }
  ~SuiteInAWindow() {
    end_child(launcher_);
    fs::remove_all(drive_);
  }
  SuiteInAWindow(const SuiteInAWindow&) = delete;
  SuiteInAWindow& operator=(const SuiteInAWindow&) = delete;

  bool running() const { return menu_ > 0; }
  pid_t launcher() const { return launcher_; }
  pid_t menu() const { return menu_; }

 private:
  fs::path drive_;
  pid_t launcher_ = -1;
  pid_t menu_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  XServer x_server;
  if (!x_server.running()) {
    print_missing("idle in a window", "Xvfb (Debian package xvfb) did not start", "< 0.1 %");
    return 1;
  }
  SuiteInAWindow suite(x_server.display());
  if (!suite.running()) {
    print_missing("idle in a window", "the launcher started no menu in a window", "< 0.1 %");
    return 1;
  }
  const IdleSamples idle = sample_idle({suite.launcher(), suite.menu()}, kSamples, kSample);
  print_row("idle in a window: CPU of monitor and menu waiting for a key", idle.cpu_percent, " %",
            "< 0.1 %", "one core");
  print_row("idle in a window: wake-ups of monitor and menu", idle.wakeups_per_second, " /s", "< 5 /s", "");
  return 0;
}
