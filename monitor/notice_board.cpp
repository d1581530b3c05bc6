#include "monitor/notice_board.h"

#include "machine/monitor_bell.h"
#include "machine/speaker.h"

namespace pq {

void NoticeBoard::post(std::string text, MachineState* machine, int64_t shown_ns) {
  {
    std::lock_guard lock(mutex_);
    notice_ = Notice{std::move(text), monotonic_ns() + shown_ns};
  }
  // The serial moves after the notice is in place and before the bell, so a monitor that sees
  // the new serial also finds the new text.
  serial_.fetch_add(1);
  if (machine) ring_monitor(*machine);
}

std::optional<NoticeBoard::Notice> NoticeBoard::showing(int64_t now_ns) const {
  std::lock_guard lock(mutex_);
  if (notice_.text.empty() || now_ns >= notice_.until_ns) return std::nullopt;
  return notice_;
}

}  // namespace pq
