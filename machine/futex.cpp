#include "machine/futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace pq {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "a futex word must be a plain lock-free 32-bit word");

namespace {

void wait_on(std::atomic<uint32_t>& word, uint32_t expected, const timespec* relative) {
  // Not FUTEX_PRIVATE_FLAG: the word may live in memory shared with another process.
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT, expected, relative, nullptr,
          0);
}

}  // namespace

void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, std::chrono::microseconds timeout) {
  timespec relative{};
  relative.tv_sec = static_cast<time_t>(timeout.count() / 1'000'000);
  relative.tv_nsec = static_cast<long>((timeout.count() % 1'000'000) * 1000);
  wait_on(word, expected, &relative);
}

void futex_wait(std::atomic<uint32_t>& word, uint32_t expected) { wait_on(word, expected, nullptr); }

void futex_wake_all(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace pq
