#pragma once
// How a program of the suite finds its machine at start.

#include "machine/machine_state.h"

namespace pq {

// The machine that the launcher handed down through the inherited descriptor. A program started
// without one, straight from a shell, starts over through the launcher of its own tree (beside
// it, or the installed tree's bin/), as if the launcher had started it with its defaults. Null
// when the program cannot have a machine: no launcher is there, or it has started over already
// and the launcher gave it none. Standard error then says how to start the suite, and the program must end.
MachineState* machine_for_this_program(int argc, char** argv);

}  // namespace pq
