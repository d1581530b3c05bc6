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

// Wakes every sleeper on `word`, in any process that maps it.
void futex_wake_all(std::atomic<uint32_t>& word);

}  // namespace pq
