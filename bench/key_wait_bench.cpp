// What a program waiting at its key loop costs, and how soon it sees a key: each suite program
// this build has (the menu, the editor, the displayer at its name box) runs on a shared machine
// as under the launcher, and this process plays the monitor that puts keys in.
// The headless monitor itself never sleeps while a program waits (it puts the script's next key
// in at once, or ends the chain), so this is what the suite costs waiting headless.
//
//   idle CPU:  the waiting menu's CPU time, as a share of one core (target: under 0.1 %)
//   wake-ups:  how often the waiting menu wakes, a second (target: under 5)
//   latency:   from a key put into the buffer to the menu taking it out (target: median under
//              1 ms); the menu drops the key "x" and goes on polling, so every key is one sample

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure_table.h"
#include "bench/process_cpu.h"
#include "bench/program_on_machine.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace pq::bench;

constexpr const char* kFigures = "idle headless: CPU, wake-ups; key latency";
constexpr int kLatencySamples = 400;

void measure_idle(const SuiteProgram& program, const SuiteDrive& drive) {
  ProgramOnMachine waiting(program.path, drive.folder());
  if (!waiting.waiting()) {
    print_missing(std::string("idle headless: ") + program.shown, "it never waited for a key", "< 0.1 %");
    return;
  }
  std::this_thread::sleep_for(300ms);  // let it settle after its first wait
  const IdleSamples idle = sample_idle({waiting.pid()}, kIdleSamples, kIdleSample);
  print_idle_rows("idle headless", program.shown, idle);
}

void measure_latency(ProgramOnMachine& menu) {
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

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  const SuiteDrive drive("key_wait_bench");
  for (const SuiteProgram& program : suite_programs()) measure_idle(program, drive);
  ProgramOnMachine menu(PQ_PQMENU_EXE, drive.folder());
  if (!menu.waiting()) {
    print_missing("key latency", "PQMENU.EXE did not start or never waited for a key", "< 1 ms");
    return 1;
  }
  measure_latency(menu);
  return 0;
}
