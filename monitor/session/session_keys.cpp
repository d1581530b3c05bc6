#include "monitor/session/session_keys.h"

#include <cstdio>

#include "machine/keyboard_buffer.h"
#include "machine/monitor_bell.h"
#include "monitor/headless/screen_dump.h"
#include "monitor/headless/script_player.h"

namespace pq {

SessionKeys::SessionKeys(MachineState& machine, SessionSettings settings)
    : machine_(machine), settings_(std::move(settings)) {
  demonstrating_ = settings_.demonstration.has_value() && !settings_.demonstration->steps.empty();
}

SessionKeys::~SessionKeys() { stop(); }

void SessionKeys::start() {
  if (!demonstrating_ || player_.joinable()) return;
  player_ = std::thread([this] { play(); });
}

void SessionKeys::stop() {
  stopping_ = true;
  if (player_.joinable()) player_.join();
  demonstrating_ = false;
}

void SessionKeys::play() {
  ScriptPlayer player(machine_, *settings_.demonstration, [this](const std::string& name) {
    write_dump_file(name);
    if (settings_.recorder) settings_.recorder->record_dump(name);
  });
  player.set_pace(kDemonstrationPace);
  player.on_delivery([this](const ScriptStep& step) {
    if (settings_.recorder) settings_.recorder->record_ahead(step.keys);
  });
  player.play([this] { return stopping_.load(); }, ScriptPlayer::Clock::time_point::max());
  demonstrating_ = false;
  // A monitor that says so (the window's title) sleeps until news: this is news.
  ring_monitor(machine_);
}

void SessionKeys::put_key(Keystroke key) {
  if (demonstrating_) return;
  pq::put_key(machine_, key);
  if (settings_.recorder) settings_.recorder->record_key(ScriptKey{key, false});
}

void SessionKeys::press_break() {
  if (demonstrating_) return;
  pq::press_break(machine_);
  if (settings_.recorder) settings_.recorder->record_key(ScriptKey{{3, 0}, true});
}

void SessionKeys::mark_dump(const std::string& name) {
  write_dump_file(name);
  if (settings_.recorder) settings_.recorder->record_dump(name);
}

std::string SessionKeys::next_dump_name() {
  char name[16];
  std::snprintf(name, sizeof name, "shot%02d", ++dumps_named_);
  return name;
}

void SessionKeys::write_dump_file(const std::string& name) {
  if (!settings_.dump_folder) return;
  std::string error;
  if (!write_dump(machine_, *settings_.dump_folder, name, &error)) {
    std::fprintf(stderr, "pixelquilter: %s\n", error.c_str());
  }
}

}  // namespace pq
