#pragma once
// How a monitor sleeps until the machine has something new to show, and how whatever changes the
// machine wakes it. A program paints a poster pixel by pixel and changes the picture many
// thousand times in a row, so ringing must cost next to nothing while the monitor is awake: the
// monitor raises `monitor_sleeping` before it sleeps on it, and only the first change after that
// pays for a wake-up.

#include <functional>

#include "machine/machine_state.h"

namespace pq {

// The ring's slow part: a monitor sleeps.
void wake_sleeping_monitor(MachineState& machine);

// After a change that a monitor shows (the picture, the cursor, the speaker) or that it waits
// for besides: wakes a sleeping monitor. One memory read when none sleeps, inline, since the
// pixel operations ring once per block of a poster.
inline void ring_monitor(MachineState& machine) {
  if (machine.monitor_sleeping.load() != 0) wake_sleeping_monitor(machine);
}

// The monitor's sleep: returns at once when `news()` already holds, else sleeps until the next
// ring. `news` must read what the ringers change before they ring; a spurious return is allowed.
void sleep_until_rung(MachineState& machine, const std::function<bool()>& news);

}  // namespace pq
