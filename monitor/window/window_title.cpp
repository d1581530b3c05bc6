/*
 * Builds the title afresh from stored state; every time is passed in, so the caller asks when the
 * text next changes and calls again then.
 */
#include "monitor/window/window_title.h"

namespace pq {

void WindowTitle::show_message(std::string message, int64_t until_ns) {
  message_ = std::move(message);
  message_until_ns_ = until_ns;
}

void WindowTitle::take_notice(const NoticeBoard& board, int64_t now_ns) {
  const uint32_t serial = board.serial();
  if (serial == notice_serial_) return;
  // Noted even when nothing is showing, so a notice that has already ended is not looked up again.
  notice_serial_ = serial;
  if (std::optional<NoticeBoard::Notice> notice = board.showing(now_ns)) {
    show_message(notice->text, notice->until_ns);
  }
}

std::string WindowTitle::text(int64_t now_ns) const {
  std::string title = kWindowName;
  const bool message_showing = now_ns < message_until_ns_;
  if (message_showing) title += " - " + message_;
  // The last screen stays so that an error's message can be read; the title says what now.
  if (ended_) return title + " - the programs have ended; press any key to close";
  if (message_showing) return title;
  if (demonstrating_) return title + " - demonstration; your keys are taken once it has played";
  return title;
}

// Compares as text does, so at the returned time the message is already gone.
int64_t WindowTitle::next_change_ns(int64_t now_ns) const {
  return now_ns < message_until_ns_ ? message_until_ns_ : 0;
}

}  // namespace pq
