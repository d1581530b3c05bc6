#pragma once
// How a program of the suite finds its machine at start.

#include "machine/machine_state.h"

namespace pq {

// The machine that the launcher handed down through the inherited descriptor. A program started
// without one, straight from a shell, behaves as if the launcher had started it with its
// defaults. Never returns null.
MachineState& machine_for_this_program(int argc, char** argv);

}  // namespace pq
