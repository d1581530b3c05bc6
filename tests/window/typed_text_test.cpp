// Typed characters as code page 437 codes.
#include "monitor/typed_text.h"

#include <gtest/gtest.h>

#include "machine/code_page_437.h"

namespace pq {
namespace {

TEST(TypedTextTest, EveryPrintingCodeIsTypedAsItself) {
  for (int code = 32; code < 256; ++code) {
    // Code 127 counts as a control code, and the next test expects it to be refused.
    if (code == 127) continue;
    EXPECT_EQ(cp437_of_typed_character(unicode_of_cp437(static_cast<uint8_t>(code))), code)
        << "code " << code;
  }
}

TEST(TypedTextTest, ControlCodesAreNeverTyped) {
  for (int code = 1; code < 32; ++code) {
    EXPECT_FALSE(cp437_of_typed_character(unicode_of_cp437(static_cast<uint8_t>(code))))
        << "code " << code;
  }
  EXPECT_FALSE(cp437_of_typed_character(unicode_of_cp437(127)));
  EXPECT_FALSE(cp437_of_typed_character(U'\t'));
}

TEST(TypedTextTest, LookAlikesAndMissingCharacters) {
  // A character with a code compares equal to it, while one without gives an empty result that
  // tests false.
  EXPECT_EQ(cp437_of_typed_character(U'é'), 130);
  EXPECT_EQ(cp437_of_typed_character(U'ß'), 225);
  EXPECT_EQ(cp437_of_typed_character(U'μ'), 230);  // Greek mu for the micro sign
  EXPECT_FALSE(cp437_of_typed_character(U'€'));
  EXPECT_FALSE(cp437_of_typed_character(U'ø'));
  EXPECT_FALSE(cp437_of_typed_character(U'ж'));
}

TEST(TypedTextTest, DecodesUtf8AndSkipsMalformedBytes) {
  // One character of each UTF-8 length, from one byte to four.
  EXPECT_EQ(decode_utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
            (std::vector<char32_t>{U'a', U'é', U'€', U'\U0001F600'}));
  EXPECT_EQ(decode_utf8("\xC3"), std::vector<char32_t>{});          // cut short
  EXPECT_EQ(decode_utf8("\x80z"), std::vector<char32_t>{U'z'});      // stray continuation
  // 0xE2 announces three bytes, but 0x28 cannot continue it. Only the lead byte is dropped, 0x28
  // is read afresh as '(', and 0xA1 is then a stray continuation.
  EXPECT_EQ(decode_utf8("\xE2\x28\xA1x"), (std::vector<char32_t>{U'(', U'x'}));
}

}  // namespace
}  // namespace pq
