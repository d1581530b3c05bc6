// The steps of eight bytes against the same question asked of each byte, for every byte value
// in every place among neighbours that could carry or borrow into it.
#include "console/eight_bytes.h"

#include <gtest/gtest.h>

#include <array>

namespace pq {
namespace {

using namespace eight_bytes;

TEST(EightBytes, EachByteIsToldApartFromItsNeighbours) {
  const std::array<uint8_t, 4> neighbours = {0x00, 0x01, 0x80, 0xff};
  for (uint8_t neighbour : neighbours) {
    for (int place = 0; place < 8; ++place) {
      for (int value = 0; value < 256; ++value) {
        std::array<uint8_t, 8> bytes;
        bytes.fill(neighbour);
        bytes[static_cast<size_t>(place)] = static_cast<uint8_t>(value);
        const uint64_t eight = load(bytes.data());
        std::array<uint8_t, 8> ones;
        store(ones.data(), ones_where_not_zero(eight));
        bool any_zero = false;
        for (size_t i = 0; i < 8; ++i) {
          ASSERT_EQ(ones[i], bytes[i] != 0 ? 1 : 0) << "byte " << i << " of value " << int(bytes[i]);
          any_zero = any_zero || bytes[i] == 0;
        }
        ASSERT_EQ(holds_zero_byte(eight), any_zero) << "value " << value << " in place " << place;
      }
    }
  }
}

}  // namespace
}  // namespace pq
