// What a program waiting at its key loop costs, and how soon it sees a key: PQMENU.EXE runs on a
// shared machine as under the launcher, and this process plays the monitor.
//
//   idle:    CPU time the waiting menu uses, as a share of one core (target: under 1 %)
//   latency: from a key put into the buffer to the menu taking it out (target: median under
//            1 ms); the menu drops the key "x" and goes on polling, so every key is one sample

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_cpu.h"
#include "machine/keyboard_buffer.h"
#include "machine/machine.h"
#include "machine/shared_machine.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The menu on a machine of its own, started once for all benchmarks.
class WaitingMenu {
 public:
  static WaitingMenu& instance() {
    static WaitingMenu menu;
    return menu;
  }
  ~WaitingMenu() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  pq::MachineState& machine() { return machine_->state(); }
  pid_t pid() const { return pid_; }
  bool ok() const { return pid_ > 0; }

 private:
  WaitingMenu() {
    machine_ = pq::SharedMachine::create();
    if (!machine_) return;
    std::string variable = std::string(pq::kMachineFdVariable) + "=" + std::to_string(machine_->fd());
    pid_ = fork();
    if (pid_ == 0) {
      putenv(variable.data());
      execl(PQ_MENU_EXE, "PQMENU.EXE", static_cast<char*>(nullptr));
      _exit(127);
    }
    // It waits once it has drawn its screen and polled a few times.
    auto give_up = Clock::now() + 10s;
    while (machine().keyboard.waits.load() < 10 && Clock::now() < give_up) {
      std::this_thread::sleep_for(1ms);
    }
    if (machine().keyboard.waits.load() < 10) pid_ = -1;
  }

  std::optional<pq::SharedMachine> machine_;
  pid_t pid_ = -1;
};

using pq::bench::cpu_seconds_of;

double g_idle_share_percent = -1;
double g_latency_median_ms = -1;

void BM_IdleCpuShare(benchmark::State& state) {
  WaitingMenu& menu = WaitingMenu::instance();
  if (!menu.ok()) {
    state.SkipWithError("PQMENU.EXE did not start or never waited for a key");
    return;
  }
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    double cpu_before = cpu_seconds_of(menu.pid());
    auto start = Clock::now();
    std::this_thread::sleep_for(1s);
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    cpu += cpu_seconds_of(menu.pid()) - cpu_before;
  }
  g_idle_share_percent = 100 * cpu / wall;
  state.counters["cpu_share_percent"] = g_idle_share_percent;
}
BENCHMARK(BM_IdleCpuShare)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_KeyLatency(benchmark::State& state) {
  WaitingMenu& menu = WaitingMenu::instance();
  if (!menu.ok()) {
    state.SkipWithError("PQMENU.EXE did not start or never waited for a key");
    return;
  }
  pq::MachineState& machine = menu.machine();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pause_us(500, 6000);
  std::vector<double> latencies_ms;
  for (auto _ : state) {
    // A person types at any moment of the program's idle sleep.
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    auto put = Clock::now();
    pq::put_key(machine, {'x', 0x2D});
    while (pq::keys_waiting(machine) > 0) std::this_thread::yield();
    auto taken = Clock::now();
    double ms = std::chrono::duration<double, std::milli>(taken - put).count();
    latencies_ms.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  std::sort(latencies_ms.begin(), latencies_ms.end());
  auto at = [&](double fraction) {
    return latencies_ms[static_cast<size_t>(fraction * static_cast<double>(latencies_ms.size() - 1))];
  };
  g_latency_median_ms = at(0.5);
  state.counters["median_ms"] = g_latency_median_ms;
  state.counters["p90_ms"] = at(0.9);
  state.counters["max_ms"] = latencies_ms.back();
}
BENCHMARK(BM_KeyLatency)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_idle_share_percent >= 0) {
    std::printf("idle: the waiting menu uses %.3f %% of one core (target: under 1 %%)\n",
                g_idle_share_percent);
  }
  if (g_latency_median_ms >= 0) {
    std::printf("latency: a key is taken %.3f ms after it is put in, median (target: under 1 ms)\n",
                g_latency_median_ms);
  }
  return 0;
}
