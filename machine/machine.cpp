#include "machine/machine.h"

#include <cstring>
#include <new>

namespace pq {

void power_on(MachineState& machine) {
  // The atomics are plain words in memory; zeroing the whole struct is their reset as well.
  std::memset(static_cast<void*>(&machine), 0, sizeof machine);
  machine.magic = kMachineMagic;
  machine.layout_version = kMachineLayoutVersion;
  machine.video.mode = VideoMode::text80;
  std::memset(machine.video.cells, ' ', sizeof machine.video.cells);
  machine.video.cursor_row = 1;
  machine.video.cursor_column = 1;
  machine.video.cursor_shown = 1;
}

std::unique_ptr<MachineState> make_private_machine() {
  auto machine = std::make_unique<MachineState>();
  power_on(*machine);
  return machine;
}

}  // namespace pq
