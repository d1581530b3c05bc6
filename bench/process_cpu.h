#pragma once
// CPU time that another process of ours has used, for the idle benchmarks.

#include <sys/types.h>

#include <ctime>

namespace pq::bench {

// Seconds of CPU that process `pid` has used so far; 0 when it cannot be read.
inline double cpu_seconds_of(pid_t pid) {
  clockid_t clock{};
  if (pid <= 0 || clock_getcpuclockid(pid, &clock) != 0) return 0;
  timespec used{};
  clock_gettime(clock, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

}  // namespace pq::bench
