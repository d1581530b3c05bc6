/*
 * Turns the waits and wakes on 32-bit words into raw Linux futex system calls. The two single-word
 * waits share one helper, while the two-word wait uses the vectored call and falls back to a short
 * single-word wait. No wait reports why it ended, so a caller must read its words again
 * afterwards.
 */
#include "machine/futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  // The nanosecond part must stay below one second or the kernel rejects the call: 2,500,000
  // microseconds become 2 s and 500,000,000 ns.
  timespec relative{};
  relative.tv_sec = static_cast<time_t>(timeout.count() / 1'000'000);
  relative.tv_nsec = static_cast<long>((timeout.count() % 1'000'000) * 1000);
  wait_on(word, expected, &relative);
}

void futex_wait(std::atomic<uint32_t>& word, uint32_t expected) { wait_on(word, expected, nullptr); }

void futex_wait_either(std::atomic<uint32_t>& first, uint32_t first_expected,
                       std::atomic<uint32_t>& second, uint32_t second_expected,
                       std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  futex_waitv waiters[2]{};
  waiters[0].val = first_expected;
  waiters[0].uaddr = reinterpret_cast<uintptr_t>(&first);
  waiters[0].flags = FUTEX_32;
  waiters[1].val = second_expected;
  waiters[1].uaddr = reinterpret_cast<uintptr_t>(&second);
  waiters[1].flags = FUTEX_32;
  // The vectored wait takes an absolute time on the clock it is told, which for
  // CLOCK_MONOTONIC is the steady clock's.
  timespec until{};
  const timespec* limit = nullptr;
  if (deadline != Clock::time_point::max()) {
    auto since_boot = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    // The kernel rejects a negative time; zero is simply a deadline already past.
    if (since_boot.count() < 0) since_boot = std::chrono::nanoseconds{0};
    until.tv_sec = static_cast<time_t>(since_boot.count() / 1'000'000'000);
    until.tv_nsec = static_cast<long>(since_boot.count() % 1'000'000'000);
    limit = &until;
  }
  // A wake, a timeout, a changed word and a signal all return here; only a missing system call
  // goes on.
  if (syscall(SYS_futex_waitv, waiters, 2, 0, limit, CLOCK_MONOTONIC) >= 0 || errno != ENOSYS) return;
  auto slice = std::chrono::duration_cast<std::chrono::microseconds>(kEitherFallbackSlice);
  if (deadline != Clock::time_point::max()) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    // With 500 microseconds left the slice is 500, with 10 ms left it stays 2 ms, and a past
    // deadline gives 0.
    slice = std::clamp(left, std::chrono::microseconds{0}, slice);
  }
  // The kernel compares only the first word here, so the second is checked beforehand.
  if (second.load() == second_expected) futex_wait(first, first_expected, slice);
}

void futex_wake_all(std::atomic<uint32_t>& word) {
  // The wake leaves out the private flag as the wait does; otherwise it would miss the sleepers.
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace pq
