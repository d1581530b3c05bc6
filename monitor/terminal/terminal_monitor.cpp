#include "monitor/terminal/terminal_monitor.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "machine/keyboard_buffer.h"
#include "monitor/program_chain.h"

namespace pq {
namespace {

// Copies what the programs wrote, from the start of the file, to standard error.
void pass_on_output(int file) {
  char block[4096];
  ssize_t got = 0;
  off_t offset = 0;
  while ((got = pread(file, block, sizeof block, offset)) > 0) {
    offset += got;
    if (write(STDERR_FILENO, block, static_cast<size_t>(got)) != got) return;
  }
}

}  // namespace

TerminalMonitor::TerminalMonitor(MachineState& machine, std::shared_ptr<SessionKeys> session)
    : machine_(machine),
      session_(session ? std::move(session)
                       : std::make_shared<SessionKeys>(machine, SessionSettings{})) {
  chain_output_ = memfd_create("pixelquilter-programs-output", MFD_CLOEXEC);
  if (chain_output_ < 0) throw TerminalUnavailable("cannot make a file for the programs' output");
  // The signals are caught before ncurses starts, so that they are the monitor's: ncurses
  // leaves handlers alone that are already there.
  try {
    wakeups_ = std::make_unique<TerminalWakeups>(machine_);
    screen_ = std::make_unique<TerminalScreen>();
  } catch (...) {
    wakeups_.reset();
    close(chain_output_);
    throw;
  }
  rung_tone_start_ = machine_.speaker.start_ns;
  redraw();
}

TerminalMonitor::~TerminalMonitor() {
  close_terminal();
  close(chain_output_);
}

void TerminalMonitor::close_terminal() {
  session_->stop();
  if (!screen_) return;
  screen_.reset();
  wakeups_.reset();
  pass_on_output(chain_output_);
}

int TerminalMonitor::watch(ProgramChain& chain) {
  try {
    return run(chain);
  } catch (const std::exception& failure) {
    chain.terminate();
    close_terminal();
    std::fprintf(stderr, "pixelquilter: the terminal monitor failed: %s\n", failure.what());
    return 1;
  }
}

int TerminalMonitor::run(ProgramChain& chain) {
  chain_ = &chain;
  session_->start();
  for (;;) {
    if (!chain_status_) {
      chain_status_ = chain.ended();
      if (chain_status_) {
        session_->stop();
        dirty_ = true;
      }
    }
    if (std::optional<int> status = take_keys()) {
      chain.terminate();
      close_terminal();
      return *status;
    }
    ring_for_new_tone();
    redraw();
    const Wakeup woken = wakeups_->wait(STDIN_FILENO);
    if (woken.stop_signal != 0 || woken.hung_up) {
      chain.terminate();
      close_terminal();
      return 128 + (woken.stop_signal != 0 ? woken.stop_signal : SIGHUP);
    }
    if (woken.resized) {
      screen_->follow_resize();
      dirty_ = true;
    }
  }
}

// Takes every key the terminal has sent; gives the launcher's status when one of them ends
// the monitor.
std::optional<int> TerminalMonitor::take_keys() {
  while (std::optional<TerminalKey> key = screen_->read_key()) {
    DecodedKey decoded = decode_key(*key);
    if (decoded.kind == DecodedKey::Kind::resize) {
      screen_->follow_resize();
      dirty_ = true;
      continue;
    }
    if (chain_status_) return *chain_status_;
    if (decoded.kind == DecodedKey::Kind::leave) return 0;
    if (!key->is_key_code && key->value == kEscapeCharacter) {
      // Alt with a key comes as Escape and the key in one go; a lone Escape has nothing behind.
      std::optional<TerminalKey> next = screen_->read_key();
      if (next) {
        if (std::optional<Keystroke> alt = alt_form(*next)) {
          put({DecodedKey::Kind::keystroke, *alt});
          continue;
        }
      }
      put(decoded);
      if (!next) continue;
      decoded = decode_key(*next);
      if (decoded.kind == DecodedKey::Kind::leave) return 0;
    }
    put(decoded);
  }
  return std::nullopt;
}

void TerminalMonitor::put(const DecodedKey& key) {
  switch (key.kind) {
    case DecodedKey::Kind::keystroke:
      session_->put_key(key.keystroke);
      break;
    case DecodedKey::Kind::press_break:
      session_->press_break();
      break;
    case DecodedKey::Kind::mark_dump:
      session_->mark_dump(session_->next_dump_name());
      break;
    default:
      break;
  }
}

// The PC's speaker is the terminal's bell: it rings once as each tone starts.
void TerminalMonitor::ring_for_new_tone() {
  const int64_t start = machine_.speaker.start_ns;
  if (start == rung_tone_start_) return;
  rung_tone_start_ = start;
  if (machine_.speaker.kind != ToneKind::silent) screen_->bell();
}

void TerminalMonitor::redraw() {
  const uint32_t generation = machine_.video.generation.load(std::memory_order_acquire);
  if (!dirty_ && generation == drawn_generation_) return;
  drawn_generation_ = generation;
  dirty_ = false;
  const TerminalSize terminal = screen_->size();
  const VideoState& video = machine_.video;
  const TerminalView view = choose_view(video.mode, terminal);
  render_picture(video, view, picture_);
  screen_->show(compose_frame(video, picture_, view, terminal,
                              status_text(video.mode, view, chain_status_.has_value())));
}

}  // namespace pq
