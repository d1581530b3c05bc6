#include "tests/support/key_script.h"

#include <string_view>
#include <utility>

#include "machine/keyboard_buffer.h"

namespace pq::test {

namespace {

// Scan codes of the main keyboard's rows, for keys that give a character.
uint8_t scan_code_of(char c) {
  constexpr std::string_view kDigits = "1234567890";
  constexpr std::string_view kTopRow = "qwertyuiop";
  constexpr std::string_view kMiddleRow = "asdfghjkl";
  constexpr std::string_view kBottomRow = "zxcvbnm";
  const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (auto at = kDigits.find(lower); at != std::string_view::npos) return static_cast<uint8_t>(2 + at);
  if (auto at = kTopRow.find(lower); at != std::string_view::npos) return static_cast<uint8_t>(16 + at);
  if (auto at = kMiddleRow.find(lower); at != std::string_view::npos) return static_cast<uint8_t>(30 + at);
  if (auto at = kBottomRow.find(lower); at != std::string_view::npos) return static_cast<uint8_t>(44 + at);
  if (c == '\r') return 28;
  if (c == ' ') return 57;
  return 0;
}

}  // namespace

Keystroke key(char code) { return Keystroke{static_cast<uint8_t>(code), scan_code_of(code)}; }

KeyScript::KeyScript(Screen& screen, std::vector<Keystroke> keys)
    : machine_(screen.machine()), keys_(std::move(keys)) {
  screen.set_idle_wait([this] { deliver_next(); });
}

void KeyScript::deliver_next() {
  if (next_ == keys_.size()) throw ScriptEnded{};
  put_key(machine_, keys_[next_++]);
}

}  // namespace pq::test
