/*
 * Builds, joins, repeats and cuts texts, and adds reals, with each operation checking its limits
 * and raising a console error instead of returning a bad result. The two raise functions serve the
 * inline operations of the header.
 */
#include "console/text.h"

#include <cmath>

#include "console/console_error.h"

namespace pq {

Text::Text(std::string bytes) : bytes_(std::move(bytes)) {
  if (bytes_.size() > kMaxTextLength) raise_error(kIllegalFunctionCall);
}

Text operator+(const Text& a, const Text& b) {
  // Checked before joining, so no oversized string is built; two full texts sum to 65534, which
  // fits an int.
  if (a.length() + b.length() > kMaxTextLength) raise_error(kIllegalFunctionCall);
  return Text(a.bytes() + b.bytes());
}

Text repeat_char(int count, int code) {
  if (count < 0 || count > kMaxTextLength) raise_error(kIllegalFunctionCall);
  return Text(std::string(static_cast<size_t>(count), static_cast<char>(code & 0xFF)));
}

Text left_part(const Text& text, int count) {
  if (count < 0) raise_error(kIllegalFunctionCall);
  // A count beyond the end gives the whole text.
  return Text(text.bytes().substr(0, static_cast<size_t>(count)));
}

void raise_illegal_function_call() { raise_error(kIllegalFunctionCall); }
void raise_overflow() { raise_error(kOverflow); }

Text middle_part_of_many(const Text& text, int start, int count) {
  // A negative count is refused like every other negative count of the text operations.
  if (start < 1 || count < 0) raise_error(kIllegalFunctionCall);
  // Past the end, substr would throw an exception of its own. From "ABCD", start 3 and count 5
  // give "CD"; start 5 gives an empty text.
  if (start > text.length()) return Text();
  return Text(text.bytes().substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

float real_sum(float a, float b) {
  float sum = a + b;
  if (!std::isfinite(sum)) raise_error(kOverflow);
  return sum;
}

}  // namespace pq
