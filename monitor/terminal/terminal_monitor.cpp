#include "monitor/terminal/terminal_monitor.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "machine/speaker.h"
#include "monitor/program_chain.h"
#include "monitor/terminal/terminal_status.h"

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

TerminalMonitor::TerminalMonitor(MachineState& machine, std::shared_ptr<SessionKeys> session,
                                 const NoticeBoard* notices)
    : machine_(machine),
      notices_(notices),
      session_(session ? std::move(session)
                       : std::make_shared<SessionKeys>(machine, SessionSettings{})) {
  chain_output_ = memfd_create("pixelquilter-programs-output", MFD_CLOEXEC);
  if (chain_output_ < 0) throw TerminalUnavailable("cannot make a file for the programs' output");
  // The signals are caught before ncurses starts, so that they are the monitor's: ncurses
  // leaves handlers alone that are already there.
  try {
    wakeups_ = std::make_unique<TerminalWakeups>(machine_, [this] { return own_news(); });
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
    const Wakeup woken = wakeups_->wait(STDIN_FILENO, notice_timeout_ms());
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
// the monitor. The keys read in one go arrived together (a paste, keys typed faster than the
// terminal's line carries them one by one) and go to the session together, so that those the
// ring cannot hold yet wait for it.
std::optional<int> TerminalMonitor::take_keys() {
  std::optional<int> leave = [this]() -> std::optional<int> {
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
  }();
  send_keys();
  return leave;
}

void TerminalMonitor::put(const DecodedKey& key) {
  if (key.kind == DecodedKey::Kind::keystroke) {
    keys_.push_back(key.keystroke);
    return;
  }
  send_keys();
  switch (key.kind) {
    case DecodedKey::Kind::press_break:
      session_->press_break();
      break;
    case DecodedKey::Kind::mark_dump:
      mark_dump();
      break;
    case DecodedKey::Kind::next_view: {
      const VideoMode mode = machine_.video.mode;
      const TerminalSize terminal = screen_->size();
      const auto index = static_cast<size_t>(mode);
      if (index >= chosen_views_.size()) break;
      chosen_views_[index] = next_view(mode, terminal, view_to_show(mode, terminal, chosen_views_[index]));
      dirty_ = true;
      break;
    }
    default:
      break;
  }
}

void TerminalMonitor::send_keys() {
  if (keys_.empty()) return;
  session_->put_keys(keys_);
  keys_.clear();
}

void TerminalMonitor::mark_dump() {
  std::string said;
  session_->mark_dump(session_->next_dump_name(), &said);
  own_notices_.post(said);
  dirty_ = true;
}

uint32_t TerminalMonitor::own_news() const {
  const uint32_t posted = notices_ ? notices_->serial() : 0;
  return posted * 2 + (session_->demonstrating() ? 1 : 0);
}

std::optional<NoticeBoard::Notice> TerminalMonitor::notice_now(int64_t now_ns) const {
  std::optional<NoticeBoard::Notice> own = own_notices_.showing(now_ns);
  std::optional<NoticeBoard::Notice> posted = notices_ ? notices_->showing(now_ns) : std::nullopt;
  if (!own) return posted;
  if (!posted) return own;
  // Both show for as long from their post: the one that ends later came later.
  return posted->until_ns > own->until_ns ? posted : own;
}

int TerminalMonitor::notice_timeout_ms() const {
  const int64_t now = monotonic_ns();
  const std::optional<NoticeBoard::Notice> notice = notice_now(now);
  if (!notice) return -1;
  constexpr int64_t kNsPerMs = 1'000'000;
  return static_cast<int>((notice->until_ns - now + kNsPerMs - 1) / kNsPerMs);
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
  const TerminalSize terminal = screen_->size();
  const VideoState& video = machine_.video;
  // Read once: the programs may switch modes meanwhile (render_picture).
  const VideoMode mode = video.mode;
  const auto index = static_cast<size_t>(mode);
  const TerminalView view =
      view_to_show(mode, terminal, index < chosen_views_.size() ? chosen_views_[index] : std::nullopt);
  StatusFacts facts;
  facts.mode = mode;
  facts.view = view;
  facts.several_views = views_that_fit(mode, terminal).size() > 1;
  facts.programs_ended = chain_status_.has_value();
  facts.demonstrating = session_->demonstrating();
  if (std::optional<NoticeBoard::Notice> notice = notice_now(monotonic_ns())) facts.notice = notice->text;
  std::string status = status_text(facts, terminal.columns);
  if (!dirty_ && generation == drawn_generation_ && status == shown_status_) return;
  drawn_generation_ = generation;
  dirty_ = false;
  shown_status_ = status;
  render_picture(video, mode, view, terminal, picture_);
  screen_->show(compose_frame(video, picture_, terminal, status));
}

}  // namespace pq
