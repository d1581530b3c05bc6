// The scans of a poster's bytes, both ways they are built (sixteen bytes a step with SSE2, eight
// a step of 64-bit arithmetic elsewhere), against the same question asked of each byte: every
// byte value at every place of runs long enough for whole steps and a tail.
#include "console/byte_scans.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace pq {
namespace {

struct Scans {
  const char* name;
  size_t (*first_control_byte)(const uint8_t*, size_t);
  size_t (*leading_bytes_of)(const uint8_t*, size_t, uint8_t, uint8_t);
  bool (*paint)(uint8_t*, const uint8_t*, size_t, uint8_t, uint8_t);
};

std::vector<Scans> every_build() {
  std::vector<Scans> builds = {{"plain", byte_scans::plain::first_control_byte,
                                byte_scans::plain::leading_bytes_of, byte_scans::plain::paint}};
#ifdef __SSE2__
  builds.push_back({"sse2", byte_scans::sse2::first_control_byte, byte_scans::sse2::leading_bytes_of,
                    byte_scans::sse2::paint});
#endif
  return builds;
}

constexpr size_t kLongestRun = 40;  // two steps of sixteen and a tail

// Calls `check(bytes, place, value)` for runs of every length up to the longest, each of
// `filler` with every byte value at every place; stops at the first check that fails.
template <class Check>
void for_every_byte_in_every_place(uint8_t filler, Check check) {
  for (size_t length = 1; length <= kLongestRun; ++length) {
    for (size_t place = 0; place < length; ++place) {
      for (int value = 0; value < 256; ++value) {
        std::vector<uint8_t> bytes(length, filler);
        bytes[place] = static_cast<uint8_t>(value);
        check(bytes, place, static_cast<uint8_t>(value));
        if (testing::Test::HasFatalFailure()) {
          ADD_FAILURE() << "with value " << value << " at " << place << " of " << length;
          return;
        }
      }
    }
  }
}

TEST(ByteScans, TheFirstControlByteIsFoundWhereverItStands) {
  for (const Scans& scans : every_build()) {
    SCOPED_TRACE(scans.name);
    for_every_byte_in_every_place('*', [&](const std::vector<uint8_t>& bytes, size_t place, uint8_t value) {
      ASSERT_EQ(scans.first_control_byte(bytes.data(), bytes.size()), value < 32 ? place : bytes.size());
    });
    EXPECT_EQ(scans.first_control_byte(nullptr, 0), 0u);
  }
}

TEST(ByteScans, TheLeadingBlocksEndAtTheFirstOtherByte) {
  for (const Scans& scans : every_build()) {
    SCOPED_TRACE(scans.name);
    for_every_byte_in_every_place(' ', [&](std::vector<uint8_t> bytes, size_t place, uint8_t value) {
      // Blanks and blocks by turns, so that both count as blocks next to any other byte.
      for (size_t i = 0; i < bytes.size(); i += 3) {
        if (i != place) bytes[i] = '*';
      }
      const size_t expected = value == '*' || value == ' ' ? bytes.size() : place;
      ASSERT_EQ(scans.leading_bytes_of(bytes.data(), bytes.size(), '*', ' '), expected);
    });
    EXPECT_EQ(scans.leading_bytes_of(nullptr, 0, '*', ' '), 0u);
  }
}

TEST(ByteScans, APaintLightsEveryByteButTheUnlitAndTellsAChange) {
  constexpr uint8_t kColour = 3;
  for (const Scans& scans : every_build()) {
    SCOPED_TRACE(scans.name);
    for (uint8_t unlit : {uint8_t{0}, uint8_t{' '}}) {
      for_every_byte_in_every_place(unlit, [&](const std::vector<uint8_t>& bytes, size_t place, uint8_t) {
        // Painted over pixels that are already what the run paints, but for `place`, which
        // holds a colour no run paints: only that one changes.
        std::vector<uint8_t> pixels(bytes.size(), 0);
        pixels[place] = 1;
        ASSERT_TRUE(scans.paint(pixels.data(), bytes.data(), bytes.size(), unlit, kColour));
        for (size_t i = 0; i < bytes.size(); ++i) {
          ASSERT_EQ(pixels[i], bytes[i] != unlit ? kColour : 0) << "pixel " << i;
        }
        ASSERT_FALSE(scans.paint(pixels.data(), bytes.data(), bytes.size(), unlit, kColour))
            << "the same run again changes nothing";
      });
    }
  }
}

}  // namespace
}  // namespace pq
