#pragma once
// The terminal monitor: the machine shown in the terminal the launcher runs in, through
// ncursesw, with the terminal's keys as the PC's and the speaker as the terminal's bell. It
// serves where no window can be opened, on a server or over SSH.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "monitor/monitor.h"
#include "monitor/notice_board.h"
#include "monitor/session/session_keys.h"
#include "monitor/terminal/terminal_layout.h"
#include "monitor/terminal/terminal_screen.h"
#include "monitor/terminal/terminal_wakeups.h"

namespace pq {

class TerminalMonitor : public Monitor {
 public:
  // Takes the terminal over and shows the machine's screen at once. Throws
  // TerminalUnavailable.
  // `session`: the demonstration, dumps and record; none, the person's keys only. `notices`:
  // the launcher's news for the person (what became of a print run); none, no news.
  explicit TerminalMonitor(MachineState& machine, std::shared_ptr<SessionKeys> session = nullptr,
                           const NoticeBoard* notices = nullptr);
  ~TerminalMonitor() override;

  // Shows the machine and feeds it keys until the programs end and a key is pressed, the
  // leave key is pressed, or SIGINT, SIGTERM or SIGHUP arrives; the terminal is given back in
  // every case. Gives the programs' status when they ended by themselves, 0 when the leave key
  // ended them, 128 and the signal's number for a signal.
  int watch(ProgramChain& chain) override;

  // What the programs write to standard output and standard error goes into this file, which
  // is copied to standard error once the terminal is given back: on the terminal it would
  // scribble over the picture.
  int chain_output() const override { return chain_output_; }

 private:
  int run(ProgramChain& chain);
  // Gives the terminal back and passes on what the programs wrote.
  void close_terminal();
  std::optional<int> take_keys();
  // Keys go to the session together as they came; anything else first sends the keys before it.
  void put(const DecodedKey& key);
  void send_keys();
  void mark_dump();
  void ring_for_new_tone();
  void redraw();
  // The news of the status line that the watcher cannot see in the machine.
  uint32_t own_news() const;
  // The notice to show now, the launcher's or the monitor's own, the later posted.
  std::optional<NoticeBoard::Notice> notice_now(int64_t now_ns) const;
  // How long the loop may sleep before a notice's time is up; -1 when none shows.
  int notice_timeout_ms() const;

  MachineState& machine_;
  const NoticeBoard* notices_;
  std::shared_ptr<SessionKeys> session_;
  NoticeBoard own_notices_;  // the dumps the person asked for
  std::vector<Keystroke> keys_;  // keys read, not yet sent to the session
  // The view the person chose with the view key, for each mode.
  std::array<std::optional<TerminalView>, 4> chosen_views_;
  std::string shown_status_;
  int chain_output_ = -1;
  std::unique_ptr<TerminalWakeups> wakeups_;
  std::unique_ptr<TerminalScreen> screen_;
  ProgramChain* chain_ = nullptr;
  std::optional<int> chain_status_;  // set once the chain has ended by itself
  bool leaving_ = false;
  uint32_t drawn_generation_ = 0;
  bool dirty_ = true;
  int64_t rung_tone_start_ = 0;
  TerminalPicture picture_;
};

}  // namespace pq
