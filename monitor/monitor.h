#pragma once
// A monitor shows the machine to a person or a test and feeds it keys, while the chain of
// programs runs in its own process. The launcher makes the machine and then the monitor on it
// before it starts the chain, so that a monitor that cannot work (a bad script or record, no
// terminal) fails before any program runs. Only then does the monitor open what it shows on:
// a window takes SDL most of its start, which the first program's start and first picture
// overlap; where that fails, the launcher ends the chain before it exits.

#include <string>

#include "machine/machine_state.h"
#include "monitor/program_chain.h"

namespace pq {

class Monitor {
 public:
  virtual ~Monitor() = default;
  // Opens what the monitor shows the machine on, once the chain is started; the monitors that
  // are ready when made have nothing left to do. False, with `error` saying why, when it cannot.
  virtual bool open(std::string* error) {
    (void)error;
    return true;
  }
  // Watches the machine until the monitor is done or the chain ends by itself, and leaves the
  // chain ended. Gives the launcher's exit status.
  virtual int watch(ProgramChain& chain) = 0;
  // A file for the programs' standard output and error instead of the launcher's, for a
  // monitor that draws on the launcher's terminal; -1 to leave them as they are.
  virtual int chain_output() const { return -1; }
};

}  // namespace pq
