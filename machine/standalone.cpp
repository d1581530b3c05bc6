#include "machine/standalone.h"

#include "machine/machine.h"

namespace pq {

// For now every program gets a machine of its own; the shared machine replaces this.
MachineState& machine_for_this_program(int, char**) {
  static auto machine = make_private_machine();
  return *machine;
}

}  // namespace pq
