/*
 * Feeds the machine its keys from one of two sources, a demonstration script played on its own
 * thread or the person typing, and passes them to the recorder if there is one. While
 * `demonstrating_` is true typed keys are dropped, so the two never mix. The flag falls when the
 * script ends or `stop` has joined the player, and typing works from then on. Dumps may be asked
 * for in either state.
 */
#include "monitor/session/session_keys.h"

#include <cstdio>

#include "machine/keyboard_buffer.h"
#include "machine/monitor_bell.h"
#include "monitor/headless/screen_dump.h"
#include "monitor/headless/script_player.h"

namespace pq {

SessionKeys::SessionKeys(MachineState& machine, SessionSettings settings)
    : machine_(machine), settings_(std::move(settings)), typed_ahead_(machine) {
  // An empty script counts as none, so typing is not blocked by a demonstration with nothing to
  // play.
  demonstrating_ = settings_.demonstration.has_value() && !settings_.demonstration->steps.empty();
}

SessionKeys::~SessionKeys() { stop(); }

void SessionKeys::start() {
  if (!demonstrating_ || player_.joinable()) return;
  player_ = std::thread([this] { play(); });
}

void SessionKeys::stop() {
  // Raised before the join, which would otherwise wait for the script to play to its end.
  stopping_.raise();
  if (player_.joinable()) player_.join();
  demonstrating_ = false;
}

void SessionKeys::play() {
  ScriptPlayer player(machine_, *settings_.demonstration, [this](const std::string& name) {
    std::string error;
    if (!write_dump_file(name, &error)) std::fprintf(stderr, "pixelquilter: %s\n", error.c_str());
    // Marked even when the dump could not be written, so the record still holds the point where it
    // was asked for.
    if (settings_.recorder) settings_.recorder->record_dump(name);
  });
  player.set_pace(kDemonstrationPace);
  player.on_delivery([this](const ScriptStep& step) {
    if (settings_.recorder) settings_.recorder->record_ahead(step.keys);
  });
  player.play(stopping_, ScriptPlayer::Clock::time_point::max());
  // Cleared before the bell rings, so that a monitor woken by it already finds the demonstration
  // over.
  demonstrating_ = false;
  // A monitor that says so (the window's title) sleeps until news: this is news.
  ring_monitor(machine_);
}

void SessionKeys::put_key(Keystroke key) { put_keys(std::span<const Keystroke>(&key, 1)); }

void SessionKeys::put_keys(std::span<const Keystroke> keys) {
  if (demonstrating_) return;
  typed_ahead_.put(keys);
  // One by one: the program took them so, however they arrived, and a record played again
  // gives them one per wait.
  if (settings_.recorder) {
    for (const Keystroke& key : keys) settings_.recorder->record_key(ScriptKey{key, false});
  }
}

void SessionKeys::press_break() {
  if (demonstrating_) return;
  typed_ahead_.press_break();
  // The break is recorded as code 3 with scan code 0, and the flag `true` sets it apart from a
  // typed Ctrl+C, which has a scan code.
  if (settings_.recorder) settings_.recorder->record_key(ScriptKey{{3, 0}, true});
}

void SessionKeys::mark_dump(const std::string& name, std::string* said) {
  std::string error;
  const bool written = write_dump_file(name, &error);
  if (settings_.recorder) settings_.recorder->record_dump(name);
  if (said == nullptr) {
    if (!written) std::fprintf(stderr, "pixelquilter: %s\n", error.c_str());
  } else if (!written) {
    *said = "dump " + name + " failed: " + error;
  } else if (settings_.dump_folder) {
    *said = "dump " + name + " written into " + settings_.dump_folder->string();
  } else if (settings_.recorder) {
    *said = "dump " + name + " marked in the record";
  } else {
    *said = "no dump taken: --dump DIR names a folder for dumps";
  }
}

std::string SessionKeys::next_dump_name() {
  char name[16];
  // Counts up first, so the names run shot01, shot02 and on to shot100; even a ten-digit number
  // fits the 16 bytes with its terminator.
  std::snprintf(name, sizeof name, "shot%02d", ++dumps_named_);
  return name;
}

bool SessionKeys::write_dump_file(const std::string& name, std::string* error) {
  // Having no folder is a success here, which is why `mark_dump` looks at the folder again before
  // it says that a dump was written.
  if (!settings_.dump_folder) return true;
  return write_dump(machine_, *settings_.dump_folder, name, error);
}

}  // namespace pq
