#pragma once
// What the window's title says: the suite's name, a passing message (where a screenshot went),
// that a demonstration plays, and, once the programs have ended, that any key closes the window.

#include <cstdint>
#include <string>

#include "monitor/notice_board.h"

namespace pq {

class WindowTitle {
 public:
  // Shown until `until_ns` (CLOCK_MONOTONIC), then the title is the standing one again.
  void show_message(std::string message, int64_t until_ns);
  // The board's newest notice, if one is showing, as a passing message until it ends; a notice
  // taken once is not taken again, so a message after it is not covered by it.
  void take_notice(const NoticeBoard& board, int64_t now_ns);
  // The end of the programs is news that a passing message must not hide; the message stays
  // beside it for its while, since what a program said as it ended (where its drawing was
  // rescued) may reach the window just before or just after the end itself.
  void programs_ended() { ended_ = true; }
  // A key script plays as a demonstration; the person's keys wait until it has played.
  void demonstration_playing(bool playing) { demonstrating_ = playing; }
  std::string text(int64_t now_ns) const;
  // When the title next changes by itself; 0 when it does not.
  int64_t next_change_ns(int64_t now_ns) const;

 private:
  std::string message_;
  int64_t message_until_ns_ = 0;
  bool ended_ = false;
  bool demonstrating_ = false;
  uint32_t notice_serial_ = 0;
};

inline constexpr const char* kWindowName = "Pixelquilter";
inline constexpr int64_t kMessageShownNs = 4'000'000'000;

}  // namespace pq
