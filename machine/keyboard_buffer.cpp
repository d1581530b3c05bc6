#include "machine/keyboard_buffer.h"

#include <mutex>
#include <vector>

#include "machine/futex.h"
#include "machine/speaker.h"

namespace pq {
namespace {

// The ring takes one writer at a time. Every writer lives in the monitor's process (the window's
// loop and its demonstration's thread, the terminal's loop, the headless player), so a lock of
// this process is enough, and a writer that dies takes the lock with it.
std::mutex& writers() {
  static std::mutex lock;
  return lock;
}

uint32_t next_slot(uint32_t slot) { return (slot + 1) & kInputTailMask; }

uint32_t tail_of(uint32_t input) { return input & kInputTailMask; }

// The writer's side: keys written into free slots, then published with one change of `input`,
// so that the reader finds all of them (and the break with them) or none.
class Delivery {
 public:
  explicit Delivery(KeyboardState& keyboard)
      : keyboard_(keyboard),
        head_(keyboard.head.load(std::memory_order_acquire) & kInputTailMask),
        tail_(tail_of(keyboard.input.load(std::memory_order_acquire))) {}

  // False when the ring is full.
  bool add(Keystroke key) {
    const uint32_t after = next_slot(tail_);
    if (after == head_) return false;
    keyboard_.ring[tail_] = key;
    tail_ = after;
    return true;
  }
  void add_break() { raise_break_ = true; }

  void publish() {
    uint32_t input = keyboard_.input.load(std::memory_order_relaxed);
    uint32_t published;
    do {
      // Only the reader changes the word meanwhile, and only to clear the break.
      published = tail_ | (raise_break_ ? kInputBreak : input & kInputBreak);
    } while (!keyboard_.input.compare_exchange_weak(input, published, std::memory_order_release,
                                                    std::memory_order_relaxed));
    keyboard_.arrivals.fetch_add(1);
  }

 private:
  KeyboardState& keyboard_;
  uint32_t head_;
  uint32_t tail_;
  bool raise_break_ = false;
};

// The reader clears a pending break; whether there was one.
bool take_break(KeyboardState& keyboard, uint32_t& input) {
  while ((input & kInputBreak) != 0) {
    if (keyboard.input.compare_exchange_weak(input, input & ~kInputBreak, std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool put_key(MachineState& machine, Keystroke key) {
  KeyboardState& keyboard = machine.keyboard;
  {
    std::lock_guard<std::mutex> hold(writers());
    Delivery delivery(keyboard);
    if (delivery.add(key)) {
      delivery.publish();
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
    std::lock_guard<std::mutex> hold(writers());
    Delivery delivery(keyboard);
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].is_break) {
        delivery.add_break();
      } else {
        refused[i] = !delivery.add(keys[i].stroke);
      }
    }
    delivery.publish();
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
    std::lock_guard<std::mutex> hold(writers());
    Delivery delivery(keyboard);
    delivery.add_break();
    delivery.publish();
  }
  stop_tone(machine);
  futex_wake_all(keyboard.arrivals);
}

KeyboardRead take_key(MachineState& machine) {
  KeyboardState& keyboard = machine.keyboard;
  KeyboardRead read;
  uint32_t input = keyboard.input.load(std::memory_order_acquire);
  if (take_break(keyboard, input)) {
    read.break_pending = true;
    return read;
  }
  const uint32_t head = keyboard.head.load(std::memory_order_relaxed) & kInputTailMask;
  if (head != tail_of(input)) {
    read.keystroke = keyboard.ring[head];
    keyboard.head.store(next_slot(head), std::memory_order_release);
    return read;
  }
  keyboard.waits.fetch_add(1);
  futex_wake_all(keyboard.waits);
  return read;
}

bool take_ctrl_c(MachineState& machine) {
  constexpr uint8_t kCtrlC = 3;
  KeyboardState& keyboard = machine.keyboard;
  const uint32_t input = keyboard.input.load(std::memory_order_acquire);
  const uint32_t head = keyboard.head.load(std::memory_order_relaxed) & kInputTailMask;
  if (head == tail_of(input) || keyboard.ring[head].code != kCtrlC) return false;
  keyboard.head.store(next_slot(head), std::memory_order_release);
  return true;
}

int keys_waiting(MachineState& machine) {
  KeyboardState& keyboard = machine.keyboard;
  const uint32_t input = keyboard.input.load(std::memory_order_acquire);
  const uint32_t head = keyboard.head.load(std::memory_order_acquire);
  return static_cast<int>((input - head) & kInputTailMask);
}

bool input_waiting(MachineState& machine) {
  KeyboardState& keyboard = machine.keyboard;
  const uint32_t input = keyboard.input.load(std::memory_order_acquire);
  const uint32_t head = keyboard.head.load(std::memory_order_acquire) & kInputTailMask;
  return (input & kInputBreak) != 0 || head != tail_of(input);
}

bool break_waiting(MachineState& machine) {
  return (machine.keyboard.input.load(std::memory_order_acquire) & kInputBreak) != 0;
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
