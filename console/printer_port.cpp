/*
 * A machine without LPT1: the port is never present, and sending raises kDeviceUnavailable.
 */
#include "console/printer_port.h"

#include "console/console_error.h"

namespace pq {

bool printer_port_present(const MachineState&) { return false; }

void send_to_printer_port(MachineState&, const std::string&) { raise_error(kDeviceUnavailable); }

}  // namespace pq
