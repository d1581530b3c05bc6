#pragma once
// The keyboard BIOS's type-ahead buffer, shared between the program (which takes keys) and a
// monitor (which puts them in). No operation waits for the other side: the ring has one
// writer and one reader and no lock (machine_state.h), so a side that dies in the middle of an
// operation cannot hang its partner.

#include <chrono>
#include <optional>
#include <span>

#include "machine/machine_state.h"

namespace pq {

// Puts a keystroke at the end of the ring. A full ring (15 keys) refuses it, as the BIOS does:
// the key is lost, the speaker beeps, and the result is false.
bool put_key(MachineState& machine, Keystroke key);

// A key typed while the program was busy: a keystroke for the ring, or Ctrl+Break.
struct TypedKey {
  Keystroke stroke{};
  bool is_break = false;
};

// Keys typed ahead all arrive at once: the program finds them together, never a part of them.
// The ring refuses what does not fit with a beep each, as put_key does; gives how many it
// refused.
int put_typed_ahead(MachineState& machine, std::span<const TypedKey> keys);

// Ctrl+Break: the break handler makes a break pending and silences a tone that is sounding.
void press_break(MachineState& machine);

// What the program's keyboard read finds.
struct KeyboardRead {
  bool break_pending = false;         // a break was pending, and is now cleared
  std::optional<Keystroke> keystroke;  // the oldest keystroke, now taken out of the ring
};

// Takes the pending break, else the oldest keystroke. When neither is there, the ring's `waits`
// counter is bumped (a monitor that feeds keys one per wait is woken) and the result is empty.
KeyboardRead take_key(MachineState& machine);

// Takes the oldest keystroke if it is Ctrl+C (code 3), as DOS looks for a break while it writes
// to the console; whether it did. Any other keystroke stays where it is.
bool take_ctrl_c(MachineState& machine);

// Number of keystrokes waiting in the ring.
int keys_waiting(MachineState& machine);

// Whether a keystroke or a break waits that the program has not taken yet.
bool input_waiting(MachineState& machine);

// Whether a break is pending. Only the program clears it, so for the program a break seen here
// is still there when it next takes a key.
bool break_waiting(MachineState& machine);

// Sleeps until a key or break arrives after `seen_arrivals` was read, or the timeout passes.
void wait_for_arrival(MachineState& machine, uint32_t seen_arrivals,
                      std::chrono::microseconds timeout);
// The same with no time limit (a signal ends it too).
void wait_for_arrival(MachineState& machine, uint32_t seen_arrivals);

// Sleeps until the program has found the ring empty again after `seen_waits` was read, or the
// timeout passes. Returns whether it has.
bool wait_for_program_wait(MachineState& machine, uint32_t seen_waits,
                           std::chrono::microseconds timeout);

}  // namespace pq
