/*
 * Runs the console's text and number operations through tables of named lambdas and compares what
 * they return or throw. The result table compares Text values; the error table passes its lambdas
 * to error_of, which turns a thrown ConsoleError into its number and a normal return into 0. A
 * SCOPED_TRACE around each table row puts the row's name into a failure message. The remaining
 * tests check what a refused operation leaves behind, what equality counts, and how halves and
 * single-precision ties round.
 */
#include "console/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "console/console_error.h"

namespace pq {
namespace {

// Goes through std::string so that a length can be given: std::string("A\0", 2) keeps its zero
// byte, where a bare literal would end at it.
Text bytes(std::string s) { return Text(std::move(s)); }

// An exception of another type is not caught here and fails the test that called.
int error_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const ConsoleError& error) {
    return error.number;
  }
  return 0;
}

// The operation is held as a function so that it runs inside the loop, under the row's trace, and
// not while the table is built.
struct TextCase {
  const char* name;
  std::function<Text()> operation;
  Text expected;
};

// repeat_char(3, 256 + 65) gets 321, whose low 8 bits are 65, "A"; those of -1 are 255. The last
// row joins 32766 and 1 bytes to 32767, the greatest length accepted.
TEST(TextOperations, Results) {
  const TextCase cases[] = {
      {"char_text 0 is a character", [] { return char_text(0); }, bytes(std::string(1, '\0'))},
      {"char_text 255", [] { return char_text(255); }, bytes("\xFF")},
      {"repeat_char uses the low 8 bits", [] { return repeat_char(3, 256 + 65); }, "AAA"},
      {"repeat_char negative code", [] { return repeat_char(2, -1); }, bytes("\xFF\xFF")},
      {"repeat_char 0 times", [] { return repeat_char(0, 65); }, ""},
      {"left_part 0", [] { return left_part("AB", 0); }, ""},
      {"left_part 1", [] { return left_part("AB", 1); }, "A"},
      {"left_part beyond the end", [] { return left_part("AB", 5); }, "AB"},
      {"middle_part from 1", [] { return middle_part("ABC", 1, 1); }, "A"},
      {"middle_part of one in the middle", [] { return middle_part("ABC", 2, 1); }, "B"},
      {"middle_part of one at the end", [] { return middle_part("ABC", 3, 1); }, "C"},
      {"middle_part count cut", [] { return middle_part("ABC", 2, 9); }, "BC"},
      {"middle_part just past the end", [] { return middle_part("AB", 3, 1); }, ""},
      {"middle_part far past the end", [] { return middle_part("AB", 300, 1); }, ""},
      {"joining", [] { return Text("AB") + Text("C"); }, "ABC"},
      {"joining up to the longest text",
       [] { return repeat_char(32766, 'x') + Text("y"); }, bytes(std::string(32766, 'x') + "y")},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.operation(), c.expected);
  }
}

struct ErrorCase {
  const char* name;
  std::function<void()> operation;
  int error;
};

// Several rows sit one step past a value accepted above: char_text takes 255 but not 256, and
// 32767 + 1 bytes no longer join. nearest_integer(32767.5) would round away from zero to 32768,
// which int16_t cannot hold.
TEST(TextOperations, Errors) {
  const ErrorCase cases[] = {
      {"char_text 256", [] { char_text(256); }, kIllegalFunctionCall},
      {"char_text -1", [] { char_text(-1); }, kIllegalFunctionCall},
      {"repeat_char negative count", [] { repeat_char(-1, 65); }, kIllegalFunctionCall},
      {"left_part -1 of the empty text", [] { left_part("", -1); }, kIllegalFunctionCall},
      {"middle_part start 0", [] { middle_part("AB", 0, 1); }, kIllegalFunctionCall},
      {"middle_part start -5", [] { middle_part("AB", -5, 1); }, kIllegalFunctionCall},
      {"middle_part negative count", [] { middle_part("AB", 1, -1); }, kIllegalFunctionCall},
      {"joining past 32767", [] { repeat_char(32767, 'x') + Text("y"); }, kIllegalFunctionCall},
      {"text of 32768 bytes", [] { Text(std::string(32768, 'x')); }, kIllegalFunctionCall},
      {"nearest_integer 32767.5", [] { nearest_integer(32767.5); }, kOverflow},
      {"nearest_integer -32768.5", [] { nearest_integer(-32768.5); }, kOverflow},
      {"nearest_integer 1e10", [] { nearest_integer(1e10); }, kOverflow},
      {"nearest_integer NaN", [] { nearest_integer(std::nan("")); }, kOverflow},
      {"real_sum beyond the range",
       [] { real_sum(std::numeric_limits<float>::max(), std::numeric_limits<float>::max()); },
       kOverflow},
      {"real_sum below the range",
       [] { real_sum(-std::numeric_limits<float>::max(), -3e38f); }, kOverflow},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of(c.operation), c.error);
  }
}

TEST(TextOperations, ErrorLeavesTheTargetUnchanged) {
  Text name = "CAT";
  // The right side throws before the assignment is reached, so name keeps its three characters.
  EXPECT_EQ(error_of([&] { name = left_part(name, -1); }), kIllegalFunctionCall);
  EXPECT_EQ(name, Text("CAT"));
  Text long_text = repeat_char(32767, 'x');
  EXPECT_EQ(error_of([&] { long_text = long_text + Text("y"); }), kIllegalFunctionCall);
  EXPECT_EQ(text_length(long_text), 32767);
}

TEST(TextOperations, AnExchangeSwapsTheCharactersAndRefusesTooManyBytes) {
  Text line = "OLD";
  std::string bytes = "NEW LINE";
  line.exchange(bytes);
  EXPECT_EQ(line, Text("NEW LINE"));
  EXPECT_EQ(bytes, "OLD");
  std::string too_long(32768, 'x');
  // The refusal has to come before either side is touched: the line and the 32768 bytes are both
  // as before.
  EXPECT_EQ(error_of([&] { line.exchange(too_long); }), kIllegalFunctionCall);
  EXPECT_EQ(line, Text("NEW LINE"));
  EXPECT_EQ(too_long.size(), 32768u);
}

TEST(TextOperations, EqualityIsLengthAndCodes) {
  EXPECT_NE(Text("B"), Text("b"));
  EXPECT_NE(Text("AB"), Text("A"));
  EXPECT_EQ(left_part("EXIT!", 4), Text("EXIT"));
  EXPECT_NE(bytes(std::string("A\0", 2)), Text("A"));  // code 0 counts like any other
  EXPECT_EQ(text_length(bytes(std::string("A\0B", 3))), 3);
}

// 0.49999999999999994 is the greatest double below a half. Adding 0.5 and cutting off the fraction
// would give 1 for it, because that sum itself rounds up to 1.0.
TEST(NearestInteger, HalvesGoAwayFromZero) {
  const struct {
    double value;
    int16_t expected;
  } cases[] = {
      {2.5, 3},   {-2.5, -3},         {0.5, 1},        {-0.5, -1},        {0.49, 0},
      {1.5, 2},   {-1.49, -1},        {32767.4, 32767}, {-32768.4, -32768}, {0.0, 0},
      // Just below a half, and the last values inside the range either side.
      {0.49999999999999994, 0}, {-0.49999999999999994, 0}, {32767.499, 32767}, {-32768.499, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(nearest_integer(c.value), c.expected);
  }
}

TEST(RealSum, RoundsToNearestSinglePrecisionTiesToEven) {
  // 2^24 + 1 lies halfway between two floats; the even one is 2^24.
  EXPECT_EQ(real_sum(16777216.0f, 1.0f), 16777216.0f);
  // 2^24 + 3 lies halfway too; here the even neighbour is 2^24 + 4.
  EXPECT_EQ(real_sum(16777216.0f, 3.0f), 16777220.0f);
  // The comparison is by value, so a negative zero would pass too.
  EXPECT_EQ(real_sum(-3.0f, 3.0f), 0.0f);
}

}  // namespace
}  // namespace pq
