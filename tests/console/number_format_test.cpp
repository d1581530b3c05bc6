#include "console/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/console_error.h"

namespace pq {
namespace {

TEST(IntegerNumberText, SignDigitsAndTrailingBlank) {
  const struct {
    int16_t value;
    const char* expected;
  } cases[] = {
      {0, " 0 "}, {132, " 132 "}, {-1, "-1 "}, {32767, " 32767 "}, {-32768, "-32768 "}, {10, " 10 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(integer_number_text(c.value), Text(c.expected));
  }
}

struct RealCase {
  float value;
  const char* expected;
};

TEST(RealNumberText, SevenSignificantDigitsInFixedOrExponentForm) {
  const RealCase cases[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {132.0f, " 132 "},
      {-1.0f, "-1 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {0.1f, " .1 "},  // 0.100000001490116...: the eighth digit is dropped
      {100.0f, " 100 "},
      {123.25f, " 123.25 "},
      {1.0f / 3.0f, " .3333333 "},
      {2.0f / 3.0f, " .6666667 "},  // 0.66666668...: rounds up
      {1234567.0f, " 1234567 "},
      {1234567.5f, " 1234568 "},  // a dropped 5 rounds up
      {9999999.0f, " 9999999 "},
      {-9999999.0f, "-9999999 "},
      {1000000.0f, " 1000000 "},
      {999999.5f, " 999999.5 "},  // below ten million, but no whole number
      {10000000.0f, " 1E+07 "},  // eight places before the point
      {12345678.0f, " 1.234568E+07 "},
      {-12345678.0f, "-1.234568E+07 "},
      {16777216.0f, " 1.677722E+07 "},
      {0.00001f, " .00001 "},  // 9.99999974...E-06 rounds up to 1E-05
      {1e-7f, " .0000001 "},   // the last digit exactly 7 places after the point
      {1.5e-7f, " 1.5E-07 "},  // 8 places after the point
      {1e-8f, " 1E-08 "},
      {-1e-8f, "-1E-08 "},
      // 9.9999995068...E-17: the carry out of seven nines moves the exponent.
      {0x1.cd2b28p-54f, " 1E-16 "},
      {std::numeric_limits<float>::max(), " 3.402823E+38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
      {32767.0f, " 32767 "},
      {-32768.0f, "-32768 "},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(real_number_text(c.value), Text(c.expected));
  }
}

TEST(RealNumberText, ValueThatIsNotFiniteIsOverflow) {
  for (float value : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::nanf("")}) {
    SCOPED_TRACE(value);
    try {
      real_number_text(value);
      ADD_FAILURE() << "no error";
    } catch (const ConsoleError& error) {
      EXPECT_EQ(error.number, kOverflow);
    }
  }
}

}  // namespace
}  // namespace pq
