/*
 * Turns the text of a key script into a list of steps, or into the first error with its line and
 * column. Parser walks the UTF-8 text once: step() takes one character, which types a key directly
 * or opens a token that token() reads up to its ">" and sorts into keys, dumps and group bounds.
 * Keys end in add_key(), which makes a step for each one or, between <ahead> and </ahead>, gathers
 * them for a single step. The first failure ends the walk and the steps read so far are dropped.
 */
#include "monitor/headless/key_script.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>

#include "machine/code_page_437.h"
#include "monitor/pc_keyboard.h"

namespace pq {
namespace {

struct NamedKey {
  std::string_view name;
  Keystroke stroke;
};

// Tokens that stand for one fixed key.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", {13, 0x1C}},
    {"Esc", {27, 0x01}},
    {"Bksp", {8, 0x0E}},
    {"Tab", {9, 0x0F}},
    {"Space", {32, 0x39}},
    {"lt", {'<', 0x33}},
    {"Up", {0, scan_code::kUp}},
    {"Down", {0, scan_code::kDown}},
    {"Left", {0, scan_code::kLeft}},
    {"Right", {0, scan_code::kRight}},
    {"Home", {0, scan_code::kHome}},
    {"End", {0, scan_code::kEnd}},
    {"PgUp", {0, scan_code::kPageUp}},
    {"PgDn", {0, scan_code::kPageDown}},
    {"Ins", {0, scan_code::kInsert}},
    {"Del", {0, scan_code::kDelete}},
    {"Pad5", {0, scan_code::kKeypad5}},
    {"Ctrl-Left", {0, scan_code::kCtrlLeft}},
    {"Ctrl-Right", {0, scan_code::kCtrlRight}},
    {"Ctrl-Home", {0, scan_code::kCtrlHome}},
    {"Ctrl-End", {0, scan_code::kCtrlEnd}},
    {"Ctrl-PgDn", {0, scan_code::kCtrlPageDown}},
};

constexpr char32_t kByteOrderMark = 0xFEFF;

// The code page 437 code that shows `character`, if one does. The control codes 1 to 31 and 127
// are reached both as themselves and as their graphic symbols, which is how a dump shows them.
std::optional<uint8_t> code_of(char32_t character) {
  if (character < 0x80) return static_cast<uint8_t>(character);
  // The lowest matching code wins. The search leaves out 0, which in a keystroke marks a key
  // without a character.
  for (int code = 1; code < 256; ++code) {
    if (unicode_of_cp437(static_cast<uint8_t>(code)) == character) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

// A decimal number 0 to 255 that makes up the whole of `text`.
std::optional<uint8_t> byte_number(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so without the comparison of `end`
  // "12x" would count as 12. It also reads a minus sign, hence the lower bound.
  if (failure != std::errc() || end != text.data() + text.size() || value < 0 || value > 255) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(value);
}

// A token's name as an error shows it: a long one (a whole line of a broken file) cut to its
// first characters and "...". The name is UTF-8 already checked, so it is cut between characters.
std::string shown(std::string_view name) {
  size_t characters = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    // Continuation bytes (10xxxxxx) are not counted. The cut falls where character 41 starts, so a
    // name of exactly 40 characters is shown whole.
    bool starts_character = (static_cast<unsigned char>(name[i]) & 0xC0) != 0x80;
    if (starts_character && ++characters > kLongestTokenShown) {
      return std::string(name.substr(0, i)) + "...";
    }
  }
  return std::string(name);
}

// Relies on the ten scan codes following one another from kF1: "F10" gives kF1 + 9. A leading zero
// is refused, so "F01" names no key.
std::optional<Keystroke> function_key(std::string_view name) {
  if (name.size() < 2 || name[0] != 'F') return std::nullopt;
  std::string_view digits = name.substr(1);
  if (digits[0] == '0') return std::nullopt;
  int number = 0;
  auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (failure != std::errc() || end != digits.data() + digits.size() || number < 1 || number > 10) {
    return std::nullopt;
  }
  return Keystroke{0, static_cast<uint8_t>(scan_code::kF1 + number - 1)};
}

// Matches the prefix plus exactly one byte and leaves it to `make` whether that character has such
// a key: "Ctrl-A" passes on 'A'. A letter outside ASCII takes more than one byte and does not
// match.
std::optional<Keystroke> single_character_suffix(std::string_view name, std::string_view prefix,
                                                 std::optional<Keystroke> (*make)(char)) {
  if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) {
    return std::nullopt;
  }
  return make(name.back());
}

// The key that a token names, if it names one.
std::optional<ScriptKey> key_token(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == name) return ScriptKey{key.stroke, false};
  }
  // Not in kNamedKeys, because the keys found there are given a false is_break.
  if (name == "Break") return ScriptKey{{3, 0}, true};
  if (auto key = function_key(name)) return ScriptKey{*key, false};
  if (auto key = single_character_suffix(name, "Ctrl-", ctrl_letter)) return ScriptKey{*key, false};
  if (auto key = single_character_suffix(name, "Alt-", alt_key)) return ScriptKey{*key, false};
  return std::nullopt;
}

// Good for one parse(), which moves the result out. It holds only a view of the text, which must
// outlive it; the steps and messages it returns own their strings.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::variant<KeyScript, KeyScriptError> parse() {
    // The mark is no character of the text, so the first one after it is still column 1.
    if (peek() == kByteOrderMark) {
      next();
      place_ = ScriptPlace{};
    }
    while (!failed() && !at_end()) step();
    // A group left open is reported at its <ahead>, not at the end of the text.
    if (!failed() && ahead_) fail(ahead_place_, "<ahead> is not closed by </ahead>");
    if (failed()) return std::move(*error_);
    return std::move(script_);
  }

 private:
  bool at_end() const { return position_ >= text_.size(); }
  bool failed() const { return error_.has_value(); }

  // Does not stop the caller, so callers return right after it; parse() looks for the error before
  // its next step.
  void fail(ScriptPlace place, std::string message) {
    if (!error_) error_ = KeyScriptError{place, std::move(message)};
  }

  // Decodes the UTF-8 character at the reading position; 0xFFFFFFFF for a malformed one.
  char32_t decode(size_t* length) const {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text_[position_ + i]); };
    unsigned char lead = byte(0);
    // The high bits of the lead byte give the length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4.
    // Other bytes from 0x80 up give 0.
    size_t size = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                    : (lead >> 3) == 0x1E ? 4 : 0;
    *length = 1;
    // A character cut off by the end of the text is refused before its bytes are read. The length
    // stays 1 for a malformed one, so next() still moves on and the parse ends.
    if (size == 0 || position_ + size > text_.size()) return 0xFFFFFFFF;
    // The mask drops the length bits, 0x1F being left for size 2: C3 A9 gives 3, then (3 << 6) |
    // 0x29 = 0xE9.
    char32_t value = size == 1 ? lead : lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
      if ((byte(i) & 0xC0) != 0x80) return 0xFFFFFFFF;
      value = (value << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses characters written with more bytes than they need (C0 80 decodes to 0, below the
    // 0x80 where two bytes begin), surrogates and values past the end of Unicode.
    if (value < kSmallest[size] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return 0xFFFFFFFF;
    }
    *length = size;
    return value;
  }

  char32_t peek() const {
    // A NUL in the text gives 0 as well, so only at_end() tells the end.
    if (at_end()) return 0;
    size_t length = 0;
    return decode(&length);
  }

  // Takes the character at the reading position and moves the place past it.
  char32_t next() {
    size_t length = 0;
    char32_t character = decode(&length);
    position_ += length;
    // CR, LF and CR LF each count as one line end: the CR of a CR LF changes nothing, and its LF
    // starts the new line.
    if (character == '\n' || (character == '\r' && peek() != '\n')) {
      ++place_.line;
      place_.column = 1;
    } else if (character != '\r') {
      ++place_.column;
    }
    return character;
  }

  void step() {
    ScriptPlace start = place_;
    char32_t character = next();
    if (character == '\n' || character == '\r') return;
    if (character == 0xFFFFFFFF) return fail(start, "the script is not valid UTF-8 text");
    if (character == '<') return token(start);
    std::optional<uint8_t> code = code_of(character);
    if (!code) {
      char message[96];
      std::snprintf(message, sizeof message,
                    "U+%04X is no character of code page 437, so no key types it",
                    static_cast<unsigned>(character));
      return fail(start, message);
    }
    add_key(ScriptKey{keystroke_for_character(*code), false}, start);
  }

  void token(ScriptPlace start) {
    std::string name;
    for (;;) {
      // Looked at before the character is taken, so that a forgotten ">" cannot swallow the
      // following lines.
      if (at_end() || peek() == '\n' || peek() == '\r') {
        return fail(start, "the token \"<" + shown(name) + "\" is not closed by \">\" on its line");
      }
      size_t from = position_;
      char32_t character = next();
      if (character == '>') break;
      if (character == 0xFFFFFFFF) return fail(start, "the script is not valid UTF-8 text");
      // The raw bytes are kept, not the decoded value, so the name stays the UTF-8 that shown()
      // expects.
      name.append(text_.substr(from, position_ - from));
    }
    if (name == "ahead") return open_ahead(start);
    if (name == "/ahead") return close_ahead(start);
    if (name.starts_with("dump ")) return dump(name.substr(5), start);
    if (name.starts_with("code ")) return numbered(name, start, /*is_scan=*/false);
    if (name.starts_with("scan ")) return numbered(name, start, /*is_scan=*/true);
    if (std::optional<ScriptKey> key = key_token(name)) return add_key(*key, start);
    fail(start, "unknown token <" + shown(name) + ">");
  }

  void numbered(const std::string& name, ScriptPlace start, bool is_scan) {
    // "code " and "scan " are both five characters long, so one offset serves both.
    std::optional<uint8_t> number = byte_number(std::string_view(name).substr(5));
    if (!number) {
      return fail(start, "malformed token <" + shown(name) + ">: N must be a whole number from 0 to 255");
    }
    Keystroke stroke = is_scan ? Keystroke{0, *number} : keystroke_for_character(*number);
    add_key(ScriptKey{stroke, false}, start);
  }

  void dump(const std::string& name, ScriptPlace start) {
    // Comes before the group check, whose message shows the name uncut.
    if (!is_valid_dump_name(name)) {
      return fail(start, "malformed token <dump " + shown(name) +
                             ">: a dump name is made of letters, digits, \".\", \"_\" and \"-\" "
                             "and does not start with \".\"");
    }
    if (ahead_) {
      return fail(start, "<dump " + name + "> inside <ahead>: the group has no wait of its own");
    }
    ScriptStep step{ScriptStep::Kind::dump, {}, name, start};
    script_.steps.push_back(std::move(step));
  }

  void open_ahead(ScriptPlace start) {
    if (ahead_) return fail(start, "<ahead> inside <ahead>");
    ahead_ = true;
    ahead_place_ = start;
    ahead_keys_.clear();
  }

  void close_ahead(ScriptPlace start) {
    if (!ahead_) return fail(start, "</ahead> without <ahead>");
    ahead_ = false;
    // An empty group types nothing and so takes no wait.
    if (ahead_keys_.empty()) return;
    // The whole group becomes one step, placed at its <ahead>, and so goes in at one wait of the
    // program.
    script_.steps.push_back({ScriptStep::Kind::keys, std::move(ahead_keys_), {}, ahead_place_});
    ahead_keys_.clear();
  }

  // "ab" makes two steps, each with its own wait; "<ahead>ab</ahead>" makes one step of two keys.
  void add_key(ScriptKey key, ScriptPlace start) {
    if (ahead_) {
      ahead_keys_.push_back(key);
      return;
    }
    script_.steps.push_back({ScriptStep::Kind::keys, {key}, {}, start});
  }

  std::string_view text_;
  size_t position_ = 0;
  ScriptPlace place_;
  KeyScript script_;
  std::optional<KeyScriptError> error_;
  bool ahead_ = false;
  ScriptPlace ahead_place_;
  std::vector<ScriptKey> ahead_keys_;
};

// Plain ranges keep the locale out of it and refuse the bytes of characters outside ASCII.
bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

}  // namespace

std::variant<KeyScript, KeyScriptError> parse_key_script(std::string_view text) {
  return Parser(text).parse();
}

// The views point at string literals and stay valid for the whole run. script_token_for() tries
// the names in this order, so reordering the table can change its choice.
std::vector<std::string_view> fixed_key_token_names() {
  std::vector<std::string_view> names;
  for (const NamedKey& key : kNamedKeys) names.push_back(key.name);
  return names;
}

bool is_valid_dump_name(std::string_view name) {
  // With no "/" allowed, write_dump() puts its files directly into the dump folder.
  if (name.empty() || name.size() > 100 || name.front() == '.') return false;
  for (char c : name) {
    if (!is_name_character(c)) return false;
  }
  return true;
}

}  // namespace pq
