#pragma once
// Sleeping on a 32-bit word of (possibly shared) memory until another process changes it.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace pq {

// Sleeps while `word` still holds `expected`, at most `timeout`. Spurious returns are allowed.
void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, std::chrono::microseconds timeout);
// The same without a time limit: only a change of the word with a wake, or a signal, ends it.
void futex_wait(std::atomic<uint32_t>& word, uint32_t expected);

// Sleeps while `first` still holds `first_expected` and `second` still holds `second_expected`,
// until `deadline` (time_point::max: no limit). Spurious returns are allowed. A kernel without
// the vectored wait (older than 5.16) sleeps on `first` alone in slices of kEitherFallbackSlice,
// so a change of `second` is then seen that much later.
inline constexpr std::chrono::milliseconds kEitherFallbackSlice{2};
void futex_wait_either(std::atomic<uint32_t>& first, uint32_t first_expected,
                       std::atomic<uint32_t>& second, uint32_t second_expected,
                       std::chrono::steady_clock::time_point deadline);

// Wakes every sleeper on `word`, in any process that maps it.
void futex_wake_all(std::atomic<uint32_t>& word);

}  // namespace pq
