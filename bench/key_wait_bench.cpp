// What a program waiting at its key loop costs, and how soon it sees a key: PQMENU.EXE runs on a
// shared machine as under the launcher, and this process plays the monitor that puts keys in.
// The headless monitor itself never sleeps while a program waits (it puts the script's next key
// in at once, or ends the chain), so this is what the suite costs waiting headless.
//
//   idle CPU:  the waiting menu's CPU time, as a share of one core (target: under 0.1 %)
//   wake-ups:  how often the waiting menu wakes, a second (target: under 5)
//   latency:   from a key put into the buffer to the menu taking it out (target: median under
//              1 ms); the menu drops the key "x" and goes on polling, so every key is one sample

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure_table.h"
#include "bench/process_cpu.h"
#include "machine/keyboard_buffer.h"
#include "machine/machine.h"
#include "machine/shared_machine.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace pq::bench;

constexpr const char* kFigures = "idle headless: CPU, wake-ups; key latency";
constexpr int kIdleSamples = 5;
constexpr auto kIdleSample = 2s;
constexpr int kLatencySamples = 400;

// The menu on a machine of its own, ended with this benchmark.
class WaitingMenu {
 public:
  WaitingMenu() {
    machine_ = pq::SharedMachine::create();
    if (!machine_) return;
    std::string variable = std::string(pq::kMachineFdVariable) + "=" + std::to_string(machine_->fd());
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      putenv(variable.data());
      execl(PQ_PQMENU_EXE, "PQMENU.EXE", static_cast<char*>(nullptr));
      _exit(127);
    }
    // It waits once it has drawn its screen; then it is let settle.
    auto give_up = Clock::now() + 10s;
    while (machine().keyboard.waits.load() == 0 && Clock::now() < give_up) std::this_thread::sleep_for(1ms);
    waiting_ = machine().keyboard.waits.load() > 0;
    std::this_thread::sleep_for(300ms);
  }
  ~WaitingMenu() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  WaitingMenu(const WaitingMenu&) = delete;
  WaitingMenu& operator=(const WaitingMenu&) = delete;

  pq::MachineState& machine() { return machine_->state(); }
  pid_t pid() const { return pid_; }
  bool waiting() const { return waiting_; }

 private:
  std::optional<pq::SharedMachine> machine_;
  pid_t pid_ = -1;
  bool waiting_ = false;
};

void measure_idle(WaitingMenu& menu) {
  std::vector<double> cpu_percent, wakeups;
  for (int i = 0; i < kIdleSamples; ++i) {
    const double cpu_before = cpu_seconds_of(menu.pid());
    const int64_t switches_before = context_switches_of(menu.pid());
    const auto start = Clock::now();
    std::this_thread::sleep_for(kIdleSample);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    cpu_percent.push_back(100 * (cpu_seconds_of(menu.pid()) - cpu_before) / wall);
    wakeups.push_back(static_cast<double>(context_switches_of(menu.pid()) - switches_before) / wall);
  }
  print_row("idle headless: CPU of the menu waiting for a key", cpu_percent, " %", "< 0.1 %",
            "one core");
  print_row("idle headless: wake-ups of the waiting menu", wakeups, " /s", "< 5 /s", "");
}

void measure_latency(WaitingMenu& menu) {
  pq::MachineState& machine = menu.machine();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pause_us(500, 6000);
  std::vector<double> latencies_ms;
  for (int i = 0; i < kLatencySamples; ++i) {
    // A person types at any moment.
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    const auto put = Clock::now();
    pq::put_key(machine, {'x', 0x2D});
    while (pq::keys_waiting(machine) > 0) std::this_thread::yield();
    latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - put).count());
  }
  print_row("key latency: key put in to the waiting menu taking it", latencies_ms, " ms",
            "< 1 ms", "");
}

}  // namespace

// --list names the figures and measures nothing, so the test suite can see that it starts.
int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--list") {
    std::printf("%s\n", kFigures);
    return 0;
  }
  WaitingMenu menu;
  if (!menu.waiting()) {
    print_missing("idle headless", "PQMENU.EXE did not start or never waited for a key", "< 0.1 %");
    return 1;
  }
  measure_idle(menu);
  measure_latency(menu);
  return 0;
}
