#pragma once
// Plays a key script into the machine at the pace of the program: one step each time the
// program waits for a key, never sooner, so that a script means the same on a fast machine as
// on a slow one.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "machine/machine_state.h"
#include "monitor/headless/key_script.h"

namespace pq {

// How the playing came to its end.
enum class PlayEnd {
  played_out,   // the script is used up and the program waits for a key
  chain_ended,  // the programs ended by themselves, or the player's owner stopped it
  timed_out,
};

// What ends a playing from outside: the chain's end, or the monitor that closes. It is a futex
// word, so that the player sleeps on it and on the program's waits at once and needs no time
// slice to notice either.
class PlayStop {
 public:
  void raise();
  bool raised() const { return word_.load() != 0; }
  std::atomic<uint32_t>& word() { return word_; }

 private:
  std::atomic<uint32_t> word_{0};
};

class ScriptPlayer {
 public:
  using TakeDump = std::function<void(const std::string& name)>;
  using Clock = std::chrono::steady_clock;

  ScriptPlayer(MachineState& machine, const KeyScript& script, TakeDump take_dump)
      : machine_(machine), script_(script), take_dump_(std::move(take_dump)) {}

  // Plays the steps from the first, on a machine powered on for this script. The dumps named
  // before a wait are taken at that wait, before its keys go in; those named after the last keys
  // are taken at the wait that ends the script. The deadline is a hard limit: it is looked at
  // before every step and the player's every sleep ends at it, however quickly the program
  // waits (time_point::max: none).
  PlayEnd play(PlayStop& stop, Clock::time_point deadline);

  // Keys go in no sooner than `pace` after the keys before them, so that a person watching can
  // follow a demonstration; 0, the default, is as soon as the program waits.
  void set_pace(std::chrono::milliseconds pace) { pace_ = pace; }
  // Told of every step of keys right after its keys went in.
  void on_delivery(std::function<void(const ScriptStep&)> delivered) { delivered_ = std::move(delivered); }
  // Told each time the program waits for a key, before that wait's dumps and keys.
  void on_program_wait(std::function<void()> waits) { program_waits_ = std::move(waits); }

  // The place of the first step that was not done, if the playing ended before the script did.
  std::optional<ScriptPlace> stopped_at() const;

 private:
  // Empty once the program waits for a key; else why it never will.
  std::optional<PlayEnd> wait_for_program(PlayStop& stop, Clock::time_point deadline);
  // Empty once the pace since the last keys has passed.
  std::optional<PlayEnd> wait_for_pace(PlayStop& stop, Clock::time_point deadline);
  void take_pending_dumps(size_t up_to);
  void deliver(const ScriptStep& step);

  MachineState& machine_;
  const KeyScript& script_;
  TakeDump take_dump_;
  std::chrono::milliseconds pace_{0};
  std::function<void(const ScriptStep&)> delivered_;
  std::function<void()> program_waits_;
  std::optional<Clock::time_point> last_delivery_;  // none before the first keys
  size_t next_step_ = 0;   // the first step not done
  uint32_t seen_waits_ = 0;
};

}  // namespace pq
