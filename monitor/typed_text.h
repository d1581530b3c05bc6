#pragma once
// Characters typed on the host's keyboard layout, as the codes of code page 437 that the PC's
// keyboard driver would have stored for them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pq {

// The code page 437 code of a typed character; none when the code page lacks it. Only the
// printing codes (32 to 126, 128 to 255) are typed: codes below 32 and 127 come from keys
// (Enter, Ctrl+letters, Backspace), never from a character that shows their symbol.
std::optional<uint8_t> cp437_of_typed_character(char32_t character);

// The characters of UTF-8 text; a malformed sequence is skipped.
std::vector<char32_t> decode_utf8(std::string_view text);

// Appends the UTF-8 form of `character`.
void append_utf8(std::string& out, char32_t character);

}  // namespace pq
