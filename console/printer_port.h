#pragma once
// LPT1 as the rest of the console sees it. The machine has at most this one printer port.
// (The printer side owns what is behind it; until it is wired, the machine has no printer.)

#include <string>

#include "machine/machine_state.h"

namespace pq {

// Whether the machine has LPT1; without it a file opened on LPT1 is error 68.
bool printer_port_present(const MachineState& machine);

// Sends the bytes to LPT1 one at a time, raising the printer's status errors (27, 25, 24).
void send_to_printer_port(MachineState& machine, const std::string& bytes);

}  // namespace pq
