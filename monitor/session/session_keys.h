#pragma once
// The keys of a session that a person watches, in the window or the terminal: a key script
// played first as a demonstration (--keys), the person's own keys after it (those the ring
// cannot hold yet wait in `TypedAheadKeys`), and the record of all of them (--record) with a
// <dump NAME> wherever a screenshot or a dump was taken.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "machine/machine_state.h"
#include "monitor/headless/key_script.h"
#include "monitor/headless/script_player.h"
#include "monitor/session/key_recorder.h"
#include "monitor/session/typed_ahead_keys.h"

namespace pq {

// A demonstration plays one step each time the program waits, as the headless monitor does,
// but no faster than this, so that a person sees each key arrive.
inline constexpr std::chrono::milliseconds kDemonstrationPace{150};

struct SessionSettings {
  std::optional<KeyScript> demonstration;            // --keys
  std::optional<std::filesystem::path> dump_folder;  // --dump: the demonstration's dumps, and the marked ones
  std::shared_ptr<KeyRecorder> recorder;             // --record
};

class SessionKeys {
 public:
  SessionKeys(MachineState& machine, SessionSettings settings);
  ~SessionKeys();
  SessionKeys(const SessionKeys&) = delete;
  SessionKeys& operator=(const SessionKeys&) = delete;

  // Starts the demonstration, if there is one, once the programs run.
  void start();
  // The programs ended or the monitor closes: the demonstration stops where it is.
  void stop();
  // Whether the demonstration still plays; the person's keys are not taken meanwhile, since the
  // script's keys go in one per wait of the program and a key of the person's would upset that.
  bool demonstrating() const { return demonstrating_.load(); }

  // The person's keystroke and Ctrl+Break: into the machine and the record.
  void put_key(Keystroke key);
  // The person's keys that arrived together (a paste, one read of the terminal): they wait for
  // the ring where it is full (typed_ahead_keys.h says when a key is refused instead).
  void put_keys(std::span<const Keystroke> keys);
  // Breaks in ahead of the keys still waiting, which are dropped.
  void press_break();
  // A screenshot or the terminal's dump key: a dump of that name in the dump folder (with
  // --dump) and a <dump NAME> in the record. What became of it goes into `said` in a few words
  // for the person (where it went, why it failed, or that there is nowhere to put it); without
  // `said`, a failure is told on standard error.
  void mark_dump(const std::string& name, std::string* said = nullptr);
  // The name for the next dump the terminal's dump key takes: shot01, shot02, ...
  std::string next_dump_name();

 private:
  void play();
  // False with `error` set when the dump could not be written; true also without a folder.
  bool write_dump_file(const std::string& name, std::string* error);

  MachineState& machine_;
  SessionSettings settings_;
  std::atomic<bool> demonstrating_{false};
  PlayStop stopping_;
  std::thread player_;
  TypedAheadKeys typed_ahead_;
  int dumps_named_ = 0;
};

}  // namespace pq
