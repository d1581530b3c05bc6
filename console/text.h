#pragma once
// Text: a value of 8-bit character codes (code page 437 on the screen), 0 to 32767 long. Not a
// C string: code 0 is a character like any other. The text and number operations that the
// programs build their screens from live here too.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pq {

// The two errors of the inline text and number operations, raised out of line.
[[noreturn]] void raise_illegal_function_call();
[[noreturn]] void raise_overflow();

inline constexpr int kMaxTextLength = 32767;

class Text {
 public:
  Text() = default;
  // From a literal of the program's own: "Poster Name :". Implicit, so that a program line reads
  // like the program it is.
  // Inline, so that the length of a literal is known where it is written.
  Text(const char* literal) : bytes_(literal) {  // NOLINT(google-explicit-constructor)
    if (bytes_.size() > kMaxTextLength) [[unlikely]] raise_illegal_function_call();
  }
  // From bytes; more than 32767 of them is error 5.
  explicit Text(std::string bytes);
  // One character: never too long, and short enough to live inside the text without the heap.
  static Text of_char(char code) {
    Text text;
    text.bytes_.assign(1, code);
    return text;
  }

  int length() const { return static_cast<int>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }
  // The code at a 0-based index.
  uint8_t code_at(int index) const { return static_cast<uint8_t>(bytes_[static_cast<size_t>(index)]); }
  const std::string& bytes() const { return bytes_; }
  // The characters exchanged with those of `bytes`, each side taking the other's room: a reader
  // that fills one string and exchanges it with the text it reads into allocates nothing once
  // the two rooms fit its lines. More than 32767 bytes is error 5, and nothing is exchanged.
  void exchange(std::string& bytes) {
    if (bytes.size() > kMaxTextLength) [[unlikely]] raise_illegal_function_call();
    bytes_.swap(bytes);
  }

  // Inline, first character first: the programs compare one-character texts several times for
  // every character of a poster, and most comparisons differ at once.
  // A text against a literal of the program's own (`key == "*"`) without making a Text of the
  // literal: the same characters up to its first code 0, as the literal's Text would hold.
  template <size_t N>
  friend bool operator==(const Text& a, const char (&literal)[N]) {
    const size_t length = std::char_traits<char>::length(literal);
    return a.bytes_.size() == length && std::memcmp(a.bytes_.data(), literal, length) == 0;
  }
  friend bool operator==(const Text& a, const Text& b) {
    const size_t length = a.bytes_.size();
    if (length != b.bytes_.size()) return false;
    if (length == 0) return true;
    return a.bytes_[0] == b.bytes_[0] && std::memcmp(a.bytes_.data(), b.bytes_.data(), length) == 0;
  }

 private:
  std::string bytes_;
};

// Joining: the characters of a followed by those of b. Longer than 32767 is error 5.
Text operator+(const Text& a, const Text& b);

// code 0 to 255, else error 5
inline Text char_text(int code) {
  if (code < 0 || code > 255) [[unlikely]] raise_illegal_function_call();
  return Text::of_char(static_cast<char>(code));
}
Text repeat_char(int count, int code);  // low 8 bits of the code; negative count is error 5
inline int text_length(const Text& text) { return text.length(); }
Text left_part(const Text& text, int count);               // negative count is error 5
Text middle_part_of_many(const Text& text, int start, int count);
// Start below 1 is error 5. Inline for one character, which the programs take once for every
// character of a poster.
inline Text middle_part(const Text& text, int start, int count) {
  if (count == 1 && start >= 1) {
    if (start > text.length()) return Text();
    return Text::of_char(static_cast<char>(text.code_at(start - 1)));
  }
  return middle_part_of_many(text, start, count);
}

// The nearest whole number, halves away from zero; outside -32768 to 32767 is error 6. Inline:
// the programs convert every coordinate they paint. Truncation and the exact remainder round
// as std::round does, without its call; a NaN fails the range test.
inline int16_t nearest_integer(double value) {
  if (!(value > -32768.5 && value < 32767.5)) [[unlikely]] raise_overflow();
  int whole = static_cast<int>(value);
  const double remainder = value - whole;
  if (remainder >= 0.5) {
    ++whole;
  } else if (remainder <= -0.5) {
    --whole;
  }
  return static_cast<int16_t>(whole);
}

// A single-precision sum, rounded to nearest, ties to even; beyond the range is error 6.
float real_sum(float a, float b);

}  // namespace pq
