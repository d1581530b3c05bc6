#include "machine/monitor_bell.h"

#include "machine/futex.h"

namespace pq {

// Both sides use sequentially consistent operations: a ringer changes the state and then reads
// the word, the monitor raises the word and then reads the state, so at least one of them sees
// the other. And since the word is also the futex word, a ring that comes between the monitor's
// look at the state and its sleep lowers the word, and the kernel then refuses the sleep.

void wake_sleeping_monitor(MachineState& machine) {
  std::atomic<uint32_t>& sleeping = machine.monitor_sleeping;
  if (sleeping.exchange(0) != 0) futex_wake_all(sleeping);
}

void sleep_until_rung(MachineState& machine, const std::function<bool()>& news) {
  std::atomic<uint32_t>& sleeping = machine.monitor_sleeping;
  sleeping.store(1);
  if (!news()) futex_wait(sleeping, 1);
  sleeping.store(0);
}

}  // namespace pq
