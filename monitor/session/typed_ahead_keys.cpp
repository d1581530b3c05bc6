#include "monitor/session/typed_ahead_keys.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "machine/futex.h"
#include "machine/keyboard_buffer.h"
#include "machine/speaker.h"

namespace pq {
namespace {

constexpr int kRingKeys = kKeyBufferSlots - 1;

}  // namespace

TypedAheadKeys::TypedAheadKeys(MachineState& machine) : machine_(machine) {}

TypedAheadKeys::~TypedAheadKeys() {
  {
    std::lock_guard hold(lock_);
    stopping_ = true;
  }
  keys_came_.notify_all();
  if (!feeder_.joinable()) return;
  // The feeder may be asleep on the program's `waits`, which only a change of that word ends for
  // certain: a wake given just before it lies down is lost. So it is woken until it has gone,
  // which is at once unless it was about to sleep.
  for (;;) {
    {
      std::lock_guard hold(lock_);
      if (fed_) break;
    }
    futex_wake_all(machine_.keyboard.waits);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  feeder_.join();
}

bool TypedAheadKeys::group_pending() const {
  return !waiting_.empty() || (group_waits_ && machine_.keyboard.waits.load() == *group_waits_);
}

void TypedAheadKeys::fill_ring() {
  // Only this object puts keys in while the person types and the program only takes them, so
  // the room found here only grows until the keys are in.
  const int room = kRingKeys - keys_waiting(machine_);
  const size_t count = std::min(static_cast<size_t>(std::max(room, 0)), waiting_.size());
  if (count == 0) return;
  std::vector<TypedKey> keys;
  keys.reserve(count);
  for (size_t i = 0; i < count; ++i) keys.push_back(TypedKey{waiting_[i], false});
  put_typed_ahead(machine_, keys);
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
  note_group_in_ring();
}

void TypedAheadKeys::note_group_in_ring() {
  const uint32_t waits = machine_.keyboard.waits.load();
  // Nobody else puts keys in, so a ring that still holds some after `waits` was read has held
  // some ever since the group's went in: the program has not found it empty since, and `waits`
  // is the count to watch. A ring already empty has room for any key, so the group is over.
  if (keys_waiting(machine_) > 0) {
    group_waits_ = waits;
  } else {
    group_waits_.reset();
  }
}

int TypedAheadKeys::put(std::span<const Keystroke> keys) {
  if (keys.empty()) return 0;
  std::unique_lock hold(lock_);
  const bool together = keys.size() > 1;
  size_t next = 0;
  if (waiting_.empty()) {
    // Straight into the ring as far as it has room, all at once, as keys typed together.
    const int room = kRingKeys - keys_waiting(machine_);
    const size_t direct = std::min(static_cast<size_t>(std::max(room, 0)), keys.size());
    if (direct > 0) {
      std::vector<TypedKey> typed;
      typed.reserve(direct);
      for (size_t i = 0; i < direct; ++i) typed.push_back(TypedKey{keys[i], false});
      put_typed_ahead(machine_, typed);
      if (together) note_group_in_ring();
    }
    next = direct;
  }
  if (next == keys.size()) return 0;
  if (!together && !group_pending()) {
    // A lone key to a full ring: the ring refuses it with its beep.
    return put_key(machine_, keys[next]) ? 0 : 1;
  }
  int refused = 0;
  for (size_t i = next; i < keys.size(); ++i) {
    if (waiting_.size() >= kMostKeysWaiting) {
      ++refused;
    } else {
      waiting_.push_back(keys[i]);
    }
  }
  if (!feeder_.joinable()) feeder_ = std::thread([this] { feed(); });
  hold.unlock();
  keys_came_.notify_all();
  if (refused > 0) sound_buffer_full(machine_);
  return refused;
}

void TypedAheadKeys::press_break() {
  // Under the lock, as every write of this object's into the ring: the ring takes one writer at
  // a time.
  std::lock_guard hold(lock_);
  waiting_.clear();
  group_waits_.reset();
  pq::press_break(machine_);
}

size_t TypedAheadKeys::waiting() const {
  std::lock_guard hold(lock_);
  return waiting_.size();
}

void TypedAheadKeys::feed() {
  std::unique_lock hold(lock_);
  while (!stopping_) {
    if (waiting_.empty()) {
      keys_came_.wait(hold);
      continue;
    }
    // Read before the ring is filled, so that a program that empties it in between wakes the
    // sleep below at once.
    const uint32_t seen = machine_.keyboard.waits.load();
    fill_ring();
    if (waiting_.empty()) continue;
    hold.unlock();
    futex_wait(machine_.keyboard.waits, seen);
    hold.lock();
  }
  fed_ = true;
}

}  // namespace pq
