#include "monitor/typed_text.h"

#include <unordered_map>

#include "machine/code_page_437.h"

namespace pq {
namespace {

std::unordered_map<char32_t, uint8_t> make_typed_codes() {
  std::unordered_map<char32_t, uint8_t> codes;
  for (int code = 32; code < 256; ++code) {
    if (code == 127) continue;
    codes.emplace(unicode_of_cp437(static_cast<uint8_t>(code)), static_cast<uint8_t>(code));
  }
  // Layouts type some of the code page's characters as their look-alikes: Greek keyboards the
  // Greek mu and beta, mathematical layouts the ohm sign and the n-ary sum.
  codes.emplace(U'\u03BC', 230);  // μ for µ
  codes.emplace(U'\u03B2', 225);  // β for ß, which the code page draws alike
  codes.emplace(U'\u2126', 234);  // Ω (ohm) for Ω
  codes.emplace(U'\u2211', 228);  // ∑ for Σ
  return codes;
}

}  // namespace

std::optional<uint8_t> cp437_of_typed_character(char32_t character) {
  static const std::unordered_map<char32_t, uint8_t> kTypedCodes = make_typed_codes();
  auto found = kTypedCodes.find(character);
  if (found == kTypedCodes.end()) return std::nullopt;
  return found->second;
}

std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> characters;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
      ++i;
      continue;
    }
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    bool well_formed = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) well_formed = false;
      character = (character << 6) | (next & 0x3F);
    }
    if (!well_formed) {
      ++i;
      continue;
    }
    characters.push_back(character);
    i += static_cast<size_t>(length);
  }
  return characters;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace pq
