#include "console/number_format.h"

#include <charconv>
#include <cmath>
#include <string>

#include "console/console_error.h"

namespace pq {
namespace {

constexpr int kSignificantDigits = 7;
// Enough digits for the exact decimal value of every float (the smallest subnormal has 105
// significant digits), so that no rounding happens before our own.
constexpr int kExactDigits = 120;

// The magnitude rounded to 7 significant digits with trailing zeros dropped: the digits d1..dn
// and the power of ten of d1, so that the value is 0.d1...dn times 10^(point).
struct Decimal {
  std::string digits;
  int point;  // how many digits stand before the decimal point (n + e); may be 0 or negative
};

Decimal round_to_significant_digits(float magnitude) {
  char buffer[kExactDigits + 16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                              std::chars_format::scientific, kExactDigits);
  std::string text(buffer, result.ptr);
  size_t exponent_at = text.find('e');
  int exponent = std::stoi(text.substr(exponent_at + 1));
  std::string all_digits = text.substr(0, 1) + text.substr(2, exponent_at - 2);

  std::string digits = all_digits.substr(0, kSignificantDigits);
  // Only the first dropped digit decides: 5 or more rounds up.
  if (all_digits[kSignificantDigits] >= '5') {
    int i = kSignificantDigits - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');  // 9999999|5 becomes 10000000
      digits.pop_back();
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return {digits, exponent + 1};
}

std::string exponent_form(const Decimal& decimal) {
  std::string text = decimal.digits.substr(0, 1);
  if (decimal.digits.size() > 1) text += "." + decimal.digits.substr(1);
  int exponent = decimal.point - 1;
  text += exponent < 0 ? "E-" : "E+";
  int size = std::abs(exponent);
  text += static_cast<char>('0' + size / 10);
  text += static_cast<char>('0' + size % 10);
  return text;
}

std::string fixed_form(const Decimal& decimal) {
  int count = static_cast<int>(decimal.digits.size());
  if (decimal.point <= 0) {
    // No 0 stands before the point: .5, .00001
    return "." + std::string(static_cast<size_t>(-decimal.point), '0') + decimal.digits;
  }
  if (decimal.point >= count) {
    return decimal.digits + std::string(static_cast<size_t>(decimal.point - count), '0');
  }
  return decimal.digits.substr(0, static_cast<size_t>(decimal.point)) + "." +
         decimal.digits.substr(static_cast<size_t>(decimal.point));
}

std::string magnitude_text(float magnitude) {
  Decimal decimal = round_to_significant_digits(magnitude);
  int count = static_cast<int>(decimal.digits.size());
  int power_of_last_digit = decimal.point - count;  // e, with value = D * 10^e
  bool fixed = power_of_last_digit >= -kSignificantDigits && decimal.point <= kSignificantDigits;
  return fixed ? fixed_form(decimal) : exponent_form(decimal);
}

}  // namespace

Text integer_number_text(int16_t value) {
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(std::abs(static_cast<int>(value)));
  return Text(text + " ");
}

Text real_number_text(float value) {
  if (!std::isfinite(value)) raise_error(kOverflow);
  if (value == 0.0f) return Text(" 0 ");  // -0 too: zero is neither negative nor positive
  std::string text = value < 0 ? "-" : " ";
  // A whole number of at most 7 digits, what the programs' counters hold, has its own digits
  // for its 7 significant ones: nothing to round.
  constexpr float kFirstEightDigitNumber = 10'000'000.0f;
  const float magnitude = std::fabs(value);
  if (magnitude < kFirstEightDigitNumber && magnitude == std::trunc(magnitude)) {
    text += std::to_string(static_cast<int32_t>(magnitude));
    return Text(text + " ");
  }
  text += magnitude_text(std::fabs(value));
  return Text(text + " ");
}

}  // namespace pq
