#pragma once
// What other processes of ours cost: CPU time and wake-ups, for the idle benchmarks.

#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure_table.h"

namespace pq::bench {

// Seconds of CPU that process `pid` has used so far, all its threads; 0 when it cannot be read.
inline double cpu_seconds_of(pid_t pid) {
  clockid_t clock{};
  if (pid <= 0 || clock_getcpuclockid(pid, &clock) != 0) return 0;
  timespec used{};
  clock_gettime(clock, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// How often the threads of process `pid` that live now have been switched out so far. A thread
// that sleeps and wakes is switched out once per wake-up, so the rise of this over a while is
// the process's wake-ups.
inline int64_t context_switches_of(pid_t pid) {
  if (pid <= 0) return 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (folder == nullptr) return 0;
  int64_t switches = 0;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + entry->d_name + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:")) {
        switches += std::stoll(line.substr(line.find(':') + 1));
      }
    }
  }
  closedir(folder);
  return switches;
}

// What processes cost while they wait: the CPU share of one core (%) and the wake-ups a second
// of each sample.
struct IdleSamples {
  std::vector<double> cpu_percent;
  std::vector<double> wakeups_per_second;
};

// Every idle figure is the median of five stretches of two seconds.
constexpr int kIdleSamples = 5;
constexpr std::chrono::milliseconds kIdleSample{2000};

// `samples` stretches of `each` long, for the processes `pids` together.
inline IdleSamples sample_idle(const std::vector<pid_t>& pids, int samples,
                               std::chrono::milliseconds each) {
  auto cpu = [&] {
    double total = 0;
    for (pid_t pid : pids) total += cpu_seconds_of(pid);
    return total;
  };
  auto switches = [&] {
    int64_t total = 0;
    for (pid_t pid : pids) total += context_switches_of(pid);
    return total;
  };
  IdleSamples idle;
  for (int i = 0; i < samples; ++i) {
    const double cpu_before = cpu();
    const int64_t switches_before = switches();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(each);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    idle.cpu_percent.push_back(100 * (cpu() - cpu_before) / wall);
    idle.wakeups_per_second.push_back(static_cast<double>(switches() - switches_before) / wall);
  }
  return idle;
}

// The two rows of an idle figure: `place` is where the suite waits ("idle in a window"), `who`
// what is measured ("monitor and the menu").
inline void print_idle_rows(const std::string& place, const std::string& who, const IdleSamples& idle) {
  print_row(place + ": CPU of " + who + ", waiting for a key", idle.cpu_percent, " %", "< 0.1 %",
            "one core");
  print_row(place + ": wake-ups of " + who, idle.wakeups_per_second, " /s", "< 5 /s", "");
}

}  // namespace pq::bench
