#include "monitor/headless/script_player.h"

#include <algorithm>

#include "machine/futex.h"
#include "machine/keyboard_buffer.h"

namespace pq {

void PlayStop::raise() {
  word_.store(1);
  futex_wake_all(word_);
}

PlayEnd ScriptPlayer::play(PlayStop& stop, Clock::time_point deadline) {
  // Every wait since power-on counts: the program may be waiting already when the player starts.
  seen_waits_ = 0;
  for (;;) {
    size_t keys_step = next_step_;
    while (keys_step < script_.steps.size() &&
           script_.steps[keys_step].kind == ScriptStep::Kind::dump) {
      ++keys_step;
    }
    if (std::optional<PlayEnd> end = wait_for_program(stop, deadline)) return *end;
    if (program_waits_) program_waits_();
    take_pending_dumps(keys_step);
    if (keys_step == script_.steps.size()) return PlayEnd::played_out;
    if (std::optional<PlayEnd> end = wait_for_pace(stop, deadline)) return *end;
    deliver(script_.steps[keys_step]);
    next_step_ = keys_step + 1;
  }
}

std::optional<ScriptPlace> ScriptPlayer::stopped_at() const {
  if (next_step_ >= script_.steps.size()) return std::nullopt;
  return script_.steps[next_step_].place;
}

// A rise of the ring's wait counter after the last delivery began is a read that found the ring
// empty after the keys went in (an empty poll sleeps until new input, so the program polls again
// only after the delivery), and only the player puts keys in: so the program has taken every key
// it was given and waits. The deadline comes first, so that a program that waits again at once
// after every key still cannot carry the playing past it.
std::optional<PlayEnd> ScriptPlayer::wait_for_program(PlayStop& stop, Clock::time_point deadline) {
  std::atomic<uint32_t>& waits = machine_.keyboard.waits;
  for (;;) {
    if (Clock::now() >= deadline) return PlayEnd::timed_out;
    if (waits.load() != seen_waits_) return std::nullopt;
    if (stop.raised()) return PlayEnd::chain_ended;
    futex_wait_either(waits, seen_waits_, stop.word(), 0, deadline);
  }
}

std::optional<PlayEnd> ScriptPlayer::wait_for_pace(PlayStop& stop, Clock::time_point deadline) {
  if (pace_.count() <= 0 || !last_delivery_) return std::nullopt;
  const Clock::time_point paced = *last_delivery_ + pace_;
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return PlayEnd::timed_out;
    if (stop.raised()) return PlayEnd::chain_ended;
    if (now >= paced) return std::nullopt;
    futex_wait(stop.word(), 0,
               std::chrono::ceil<std::chrono::microseconds>(std::min(paced, deadline) - now));
  }
}

void ScriptPlayer::take_pending_dumps(size_t up_to) {
  for (; next_step_ < up_to; ++next_step_) take_dump_(script_.steps[next_step_].dump_name);
}

void ScriptPlayer::deliver(const ScriptStep& step) {
  // Read before the keys go in: a program that is quick takes them and waits again before the
  // player could look afterwards, and it then sleeps until the next keys.
  seen_waits_ = machine_.keyboard.waits.load();
  if (step.keys.size() == 1 && step.keys[0].is_break) {
    press_break(machine_);
  } else if (step.keys.size() == 1) {
    put_key(machine_, step.keys[0].stroke);
  } else {
    put_typed_ahead(machine_, step.keys);  // beyond 15 keys the ring refuses with a beep
  }
  last_delivery_ = Clock::now();
  if (delivered_) delivered_(step);
}

}  // namespace pq

