#pragma once
// Keys typed ahead of the program that the PC's 15-key ring cannot hold yet. A monitor that
// shows the machine to a person (the window, the terminal, a page) puts the person's keys in
// here; they go into the ring as the program takes them, in the order they came.
//
// Where the ring's own full-buffer beep stays: a key goes straight into the ring while nothing
// waits here. Keys that arrive together (more than one in one `put`: what one read of the
// terminal brought, a paste, a message of several keys) wait here once the ring is full, and so
// does every key after them until the program has caught up, that is until it has found the
// ring empty after the last of them went in. Only a key that comes alone to a full ring while
// nothing of such a group is pending is refused with the ring's beep: that person has typed
// ahead faster than the program reads, as on the PC. A key that comes while keys wait here
// always waits behind them, so no key overtakes another.
//
// The keys go in on a thread of this object's, which sleeps on the ring's `waits` counter (the
// program bumps it when it finds the ring empty) while keys wait, and on a condition otherwise.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "machine/machine_state.h"

namespace pq {

// More keys than this waiting at once (some 2 MB) are refused with the ring's beep: a key
// source without end cannot fill the launcher's memory.
inline constexpr size_t kMostKeysWaiting = size_t{1} << 20;

class TypedAheadKeys {
 public:
  explicit TypedAheadKeys(MachineState& machine);
  ~TypedAheadKeys();
  TypedAheadKeys(const TypedAheadKeys&) = delete;
  TypedAheadKeys& operator=(const TypedAheadKeys&) = delete;

  // Keys that arrived together, in their order; one key is a single keystroke. Gives how many
  // were refused (with the ring's beep).
  int put(std::span<const Keystroke> keys);
  // Ctrl+Break breaks in at once, ahead of every key still waiting; those are dropped, since
  // they were typed for what the break interrupts.
  void press_break();
  // The keys that wait here for the ring.
  size_t waiting() const;

 private:
  // Moves waiting keys into the ring's free slots. Callers hold `lock_`.
  void fill_ring();
  // Notes where the program stands after keys of a group went into the ring. Callers hold
  // `lock_`.
  void note_group_in_ring();
  // Whether a group of keys is still pending: waiting here, or in the ring unread since.
  bool group_pending() const;
  void feed();

  MachineState& machine_;
  mutable std::mutex lock_;
  std::condition_variable keys_came_;
  std::deque<Keystroke> waiting_;
  // `waits` as it stood while the last keys of a group were in the ring: until it moves, the
  // program has not found the ring empty since. None once it has.
  std::optional<uint32_t> group_waits_;
  bool stopping_ = false;
  bool fed_ = false;  // the feeder has ended
  std::thread feeder_;
};

}  // namespace pq
