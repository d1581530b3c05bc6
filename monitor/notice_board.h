#pragma once
// Short news for the person at the screen, shown for a few seconds where the suite is shown (the
// window's title, the terminal's status line, the page): what became of a print run, where a
// dump went. It is posted from any thread of the launcher (the print spool's, a monitor's own);
// the watching monitor learns of it through its machine watcher, which takes `serial()` as news
// of its own, so a post wakes a sleeping monitor and costs nothing while none is posted.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "machine/machine_state.h"

namespace pq {

inline constexpr int64_t kNoticeShownNs = 4'000'000'000;

class NoticeBoard {
 public:
  // Shows `text` from now (`monotonic_ns`, CLOCK_MONOTONIC) for `shown_ns`, in place of any notice before it,
  // and rings the monitor's bell of `machine` (if given) so that a sleeping monitor looks.
  void post(std::string text, MachineState* machine = nullptr, int64_t shown_ns = kNoticeShownNs);

  struct Notice {
    std::string text;
    int64_t until_ns = 0;
  };
  // The notice showing at `now_ns`, if any.
  std::optional<Notice> showing(int64_t now_ns) const;
  // Moves with every post: a monitor's watcher takes it as its own news.
  uint32_t serial() const { return serial_.load(); }

 private:
  mutable std::mutex mutex_;
  Notice notice_;
  std::atomic<uint32_t> serial_{0};
};

}  // namespace pq
