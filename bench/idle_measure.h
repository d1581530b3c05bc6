#pragma once
// The idle figures of every suite program this build has, each the first program of a launcher
// that one monitor watches; each monitor's benchmark says only how such a launcher is started.

#include <string>

#include "bench/figure_table.h"
#include "bench/process_cpu.h"
#include "bench/program_on_machine.h"

namespace pq::bench {

// `start(program)` gives the suite waiting with `program` first: running(), launcher() and
// program(), the two processes measured together. `place` begins every row ("idle in a
// window"); `missing` says what may be lacking when one did not start. 1 when any program did
// not start, else 0, as the benchmark's exit status.
template <class StartSuite>
int print_idle_of_each_program(const std::string& place, const std::string& missing, StartSuite start) {
  int status = 0;
  for (const SuiteProgram& program : suite_programs()) {
    // The suite is made in place: it owns the processes and is never copied.
    auto suite = start(program);
    if (!suite.running()) {
      print_missing(place + ": " + program.shown, missing, "< 0.1 %");
      status = 1;
      continue;
    }
    const IdleSamples idle = sample_idle({suite.launcher(), suite.program()}, kIdleSamples, kIdleSample);
    print_idle_rows(place, std::string("monitor and ") + program.shown, idle);
  }
  return status;
}

}  // namespace pq::bench
