#include "machine/keyboard_buffer.h"

#include <vector>

#include "machine/futex.h"
#include "machine/speaker.h"

namespace pq {
namespace {

class RingLock {
 public:
  explicit RingLock(KeyboardState& keyboard) : lock_(keyboard.lock) {
    uint32_t expected = 0;
    while (!lock_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
  }
  ~RingLock() { lock_.store(0, std::memory_order_release); }
  RingLock(const RingLock&) = delete;
  RingLock& operator=(const RingLock&) = delete;

 private:
  std::atomic<uint32_t>& lock_;
};

uint8_t next_slot(uint8_t slot) { return static_cast<uint8_t>((slot + 1) % kKeyBufferSlots); }

}  // namespace

bool put_key(MachineState& machine, Keystroke key) {
  KeyboardState& keyboard = machine.keyboard;
  {
    RingLock hold(keyboard);
    uint8_t after = next_slot(keyboard.tail);
    if (after != keyboard.head) {
      keyboard.ring[keyboard.tail] = key;
      keyboard.tail = after;
      keyboard.arrivals.fetch_add(1);
      futex_wake_all(keyboard.arrivals);
      return true;
    }
  }
  sound_buffer_full(machine);
  return false;
}

int put_typed_ahead(MachineState& machine, std::span<const TypedKey> keys) {
  KeyboardState& keyboard = machine.keyboard;
  std::vector<bool> refused(keys.size(), false);
  {
    RingLock hold(keyboard);
    for (size_t i = 0; i < keys.size(); ++i) {
      uint8_t after = next_slot(keyboard.tail);
      if (keys[i].is_break) {
        keyboard.break_pending = 1;
      } else if (after != keyboard.head) {
        keyboard.ring[keyboard.tail] = keys[i].stroke;
        keyboard.tail = after;
      } else {
        refused[i] = true;
      }
    }
    keyboard.arrivals.fetch_add(1);
  }
  futex_wake_all(keyboard.arrivals);
  // The speaker follows the keys in the order they were typed: a break silences a refusal's beep
  // that came before it.
  int refusals = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].is_break) stop_tone(machine);
    if (refused[i]) {
      sound_buffer_full(machine);
      ++refusals;
    }
  }
  return refusals;
}

void press_break(MachineState& machine) {
  KeyboardState& keyboard = machine.keyboard;
  {
    RingLock hold(keyboard);
    keyboard.break_pending = 1;
    keyboard.arrivals.fetch_add(1);
  }
  stop_tone(machine);
  futex_wake_all(keyboard.arrivals);
}

KeyboardRead take_key(MachineState& machine) {
  KeyboardState& keyboard = machine.keyboard;
  KeyboardRead read;
  bool found_empty = false;
  {
    RingLock hold(keyboard);
    if (keyboard.break_pending) {
      keyboard.break_pending = 0;
      read.break_pending = true;
    } else if (keyboard.head != keyboard.tail) {
      read.keystroke = keyboard.ring[keyboard.head];
      keyboard.head = next_slot(keyboard.head);
    } else {
      keyboard.waits.fetch_add(1);
      found_empty = true;
    }
  }
  if (found_empty) futex_wake_all(keyboard.waits);
  return read;
}

bool take_ctrl_c(MachineState& machine) {
  constexpr uint8_t kCtrlC = 3;
  KeyboardState& keyboard = machine.keyboard;
  RingLock hold(keyboard);
  if (keyboard.head == keyboard.tail || keyboard.ring[keyboard.head].code != kCtrlC) return false;
  keyboard.head = next_slot(keyboard.head);
  return true;
}

int keys_waiting(MachineState& machine) {
  KeyboardState& keyboard = machine.keyboard;
  RingLock hold(keyboard);
  return (keyboard.tail - keyboard.head + kKeyBufferSlots) % kKeyBufferSlots;
}

bool input_waiting(MachineState& machine) {
  KeyboardState& keyboard = machine.keyboard;
  RingLock hold(keyboard);
  return keyboard.break_pending || keyboard.head != keyboard.tail;
}

void wait_for_arrival(MachineState& machine, uint32_t seen_arrivals,
                      std::chrono::microseconds timeout) {
  futex_wait(machine.keyboard.arrivals, seen_arrivals, timeout);
}

void wait_for_arrival(MachineState& machine, uint32_t seen_arrivals) {
  futex_wait(machine.keyboard.arrivals, seen_arrivals);
}

bool wait_for_program_wait(MachineState& machine, uint32_t seen_waits,
                           std::chrono::microseconds timeout) {
  futex_wait(machine.keyboard.waits, seen_waits, timeout);
  return machine.keyboard.waits.load() != seen_waits;
}

}  // namespace pq
