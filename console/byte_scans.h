#pragma once
// The scans that run over every byte of a poster loaded: a line's plain characters read, its
// blocks checked and painted. Sixteen bytes a step with SSE2, which every x86-64 processor has;
// eight bytes a step of 64-bit arithmetic on other machines. Both are built where SSE2 is, so
// that the tests hold each to the same answers.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "console/eight_bytes.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pq::byte_scans {

namespace plain {

// The index of the first of `count` bytes that is below 32, where every byte lies that ends or
// shapes a line (0, CR, LF, the end mark, a tab); `count` when there is none.
inline size_t first_control_byte(const uint8_t* bytes, size_t count) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // The bytes none of whose top three bits is set.
    const uint64_t controls =
        ~eight_bytes::non_zero_bytes(eight_bytes::load(bytes + i) & eight_bytes::each(0xe0)) & eight_bytes::kHighBits;
    if (controls != 0) return i + static_cast<size_t>(eight_bytes::first_marked_byte(controls));
  }
  while (i < count && bytes[i] >= 32) ++i;
  return i;
}

// How many of `count` bytes from the first on are `a` or `b`.
inline size_t leading_bytes_of(const uint8_t* bytes, size_t count, uint8_t a, uint8_t b) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t eight = eight_bytes::load(bytes + i);
    const uint64_t others =
        eight_bytes::non_zero_bytes(eight ^ eight_bytes::each(a)) & eight_bytes::non_zero_bytes(eight ^ eight_bytes::each(b));
    if (others != 0) return i + static_cast<size_t>(eight_bytes::first_marked_byte(others));
  }
  while (i < count && (bytes[i] == a || bytes[i] == b)) ++i;
  return i;
}

// Each of `count` pixels made `colour` where its byte of `bytes` is not `unlit`, and 0 where it
// is; whether any pixel changed.
inline bool paint(uint8_t* pixels, const uint8_t* bytes, size_t count, uint8_t unlit, uint8_t colour) {
  uint64_t changed = 0;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t colours =
        eight_bytes::ones_where_not_zero(eight_bytes::load(bytes + i) ^ eight_bytes::each(unlit)) * colour;
    changed |= eight_bytes::load(pixels + i) ^ colours;
    eight_bytes::store(pixels + i, colours);
  }
  for (; i < count; ++i) {
    const uint8_t wanted = bytes[i] != unlit ? colour : 0;
    changed |= static_cast<uint8_t>(pixels[i] ^ wanted);
    pixels[i] = wanted;
  }
  return changed != 0;
}

}  // namespace plain

#ifdef __SSE2__
namespace sse2 {

// A mask of the sixteen bytes, the first in memory order in bit 0.
inline unsigned marks(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }
inline constexpr unsigned kAllSixteen = 0xffff;

inline size_t first_control_byte(const uint8_t* bytes, size_t count) {
  const __m128i top_three = _mm_set1_epi8(static_cast<char>(0xe0));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned controls = marks(_mm_cmpeq_epi8(_mm_and_si128(sixteen, top_three), _mm_setzero_si128()));
    if (controls != 0) return i + static_cast<size_t>(std::countr_zero(controls));
  }
  return i + plain::first_control_byte(bytes + i, count - i);
}

inline size_t leading_bytes_of(const uint8_t* bytes, size_t count, uint8_t a, uint8_t b) {
  const __m128i each_a = _mm_set1_epi8(static_cast<char>(a));
  const __m128i each_b = _mm_set1_epi8(static_cast<char>(b));
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned taken = marks(_mm_or_si128(_mm_cmpeq_epi8(sixteen, each_a), _mm_cmpeq_epi8(sixteen, each_b)));
    if (taken != kAllSixteen) return i + static_cast<size_t>(std::countr_zero(~taken));
  }
  return i + plain::leading_bytes_of(bytes + i, count - i, a, b);
}

inline bool paint(uint8_t* pixels, const uint8_t* bytes, size_t count, uint8_t unlit, uint8_t colour) {
  const __m128i each_unlit = _mm_set1_epi8(static_cast<char>(unlit));
  const __m128i each_colour = _mm_set1_epi8(static_cast<char>(colour));
  __m128i changed = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i* line = reinterpret_cast<__m128i*>(pixels + i);
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i colours = _mm_andnot_si128(_mm_cmpeq_epi8(sixteen, each_unlit), each_colour);
    changed = _mm_or_si128(changed, _mm_xor_si128(_mm_loadu_si128(line), colours));
    _mm_storeu_si128(line, colours);
  }
  const bool tail_changed = plain::paint(pixels + i, bytes + i, count - i, unlit, colour);
  return tail_changed || marks(_mm_cmpeq_epi8(changed, _mm_setzero_si128())) != kAllSixteen;
}

}  // namespace sse2

using sse2::first_control_byte;
using sse2::leading_bytes_of;
using sse2::paint;
#else
using plain::first_control_byte;
using plain::leading_bytes_of;
using plain::paint;
#endif

}  // namespace pq::byte_scans
