#pragma once
// Eight bytes looked at in one step of 64-bit arithmetic, for the loops that run over every
// byte of a poster: its pixels saved, and its lines read, checked and painted where there is no
// SSE2 (byte_scans.h).

#include <bit>
#include <cstdint>
#include <cstring>

namespace pq::eight_bytes {

inline constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
inline constexpr uint64_t kLowBits = 0x7f * kEveryByte;
inline constexpr uint64_t kHighBits = 0x80 * kEveryByte;

inline uint64_t load(const void* bytes) {
  uint64_t eight;
  std::memcpy(&eight, bytes, sizeof eight);
  return eight;
}

inline void store(void* bytes, uint64_t eight) { std::memcpy(bytes, &eight, sizeof eight); }

// The value `byte` in each of the eight bytes.
constexpr uint64_t each(uint8_t byte) { return byte * kEveryByte; }

// The high bit of each byte that is not 0, and no other bit: a carry into the high bit from the
// low seven, or the high bit itself; no byte carries into the next.
constexpr uint64_t non_zero_bytes(uint64_t bytes) { return (((bytes & kLowBits) + kLowBits) | bytes) & kHighBits; }

// 1 in each byte that is not 0, 0 in each that is.
constexpr uint64_t ones_where_not_zero(uint64_t bytes) { return non_zero_bytes(bytes) >> 7; }

// The index in memory order (0 to 7) of the first byte whose high bit `high_bits` has set; 8
// when it has none.
inline int first_marked_byte(uint64_t high_bits) {
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(high_bits) / 8;
  return std::countl_zero(high_bits) / 8;
}

// Whether any of the eight bytes is 0.
constexpr bool holds_zero_byte(uint64_t bytes) { return non_zero_bytes(bytes) != kHighBits; }

}  // namespace pq::eight_bytes
