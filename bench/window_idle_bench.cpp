// What the suite costs while it waits at its menu in a window: the launcher with the window
// monitor on an X server of its own (Xvfb), and the menu it runs.
//
//   idle: CPU time of the monitor and of the menu together, as a share of one core
//         (target: under 2 %)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_cpu.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

pid_t spawn(std::vector<std::string> arguments, const std::vector<std::string>& extra_environment) {
  std::vector<std::string> environment(extra_environment);
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  for (auto& e : environment) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

void end(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

using pq::bench::cpu_seconds_of;

pid_t child_of(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

// Xvfb, the launcher with its window, and the menu, started once.
class SuiteInAWindow {
 public:
  static SuiteInAWindow& instance() {
    static SuiteInAWindow suite;
    return suite;
  }
  ~SuiteInAWindow() {
    end(launcher_);
    end(x_server_);
    if (!drive_.empty()) fs::remove_all(drive_);
  }

  bool ok() const { return menu_ > 0; }
  const std::string& why_not() const { return why_not_; }
  pid_t monitor() const { return launcher_; }
  pid_t menu() const { return menu_; }

 private:
  SuiteInAWindow() {
    if (!start_x_server()) return;
    drive_ = fs::temp_directory_path() / ("pq_window_bench_" + std::to_string(getpid()));
    fs::create_directories(drive_);
    fs::create_symlink(PQ_MENU_EXE, drive_ / "PQMENU.EXE");
    launcher_ = spawn({PQ_LAUNCHER, "--monitor", "window", "--dir", drive_.string()},
                      {"DISPLAY=" + display_});
    auto give_up = Clock::now() + 10s;
    while ((menu_ = child_of(launcher_)) <= 0 && Clock::now() < give_up) std::this_thread::sleep_for(10ms);
    if (menu_ <= 0) {
      why_not_ = "the launcher started no menu in a window";
      return;
    }
    // The window opens and the menu draws its screen, then both wait.
    std::this_thread::sleep_for(2s);
  }

  bool start_x_server() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
    x_server_ = spawn({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
                       "1400x1100x24", "-nolisten", "tcp"},
                      {});
    close(pipe_fds[1]);
    std::string number;
    pollfd ready{pipe_fds[0], POLLIN, 0};
    char c;
    while (poll(&ready, 1, 10000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    if (x_server_ <= 0 || number.empty()) {
      why_not_ = "Xvfb (Debian package xvfb) did not start: no X server to open the window on";
      return false;
    }
    display_ = ":" + number;
    return true;
  }

  pid_t x_server_ = -1;
  std::string display_;
  fs::path drive_;
  pid_t launcher_ = -1;
  pid_t menu_ = -1;
  std::string why_not_;
};

double g_monitor_percent = -1;
double g_menu_percent = -1;

void BM_IdleCpuShareInAWindow(benchmark::State& state) {
  SuiteInAWindow& suite = SuiteInAWindow::instance();
  if (!suite.ok()) {
    state.SkipWithError(suite.why_not().c_str());
    return;
  }
  double monitor = 0, menu = 0, wall = 0;
  for (auto _ : state) {
    const double monitor_before = cpu_seconds_of(suite.monitor());
    const double menu_before = cpu_seconds_of(suite.menu());
    auto start = Clock::now();
    std::this_thread::sleep_for(1s);
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    monitor += cpu_seconds_of(suite.monitor()) - monitor_before;
    menu += cpu_seconds_of(suite.menu()) - menu_before;
  }
  g_monitor_percent = 100 * monitor / wall;
  g_menu_percent = 100 * menu / wall;
  state.counters["monitor_percent"] = g_monitor_percent;
  state.counters["menu_percent"] = g_menu_percent;
}
BENCHMARK(BM_IdleCpuShareInAWindow)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_monitor_percent >= 0) {
    std::printf("idle: the menu waiting in a window uses %.3f %% of one core: the window monitor "
                "%.3f %%, the menu %.3f %% (target: under 2 %%)\n",
                g_monitor_percent + g_menu_percent, g_monitor_percent, g_menu_percent);
  }
  return 0;
}
