#pragma once
// Power-on and attachment of the virtual PC.
//
// A program finds its machine through the descriptor that the launcher hands down (it survives
// execve, as the PC's hardware survives one program loading the next). A program started without
// one starts over through the launcher (standalone.h).

#include <memory>

#include "machine/machine_state.h"

namespace pq {

// The environment variable that carries the shared machine's file descriptor down the chain.
inline constexpr const char* kMachineFdVariable = "PIXELQUILTER_MACHINE_FD";

// Puts the machine in its power-on state: 80-column text, blank screen, cursor at the top left,
// empty key buffer, silent speaker.
void power_on(MachineState& machine);

// A powered-on machine in ordinary memory, for tests.
std::unique_ptr<MachineState> make_private_machine();

}  // namespace pq
