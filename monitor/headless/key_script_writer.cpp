/*
 * Finds the script text for a key by trial: it lists the tokens that might give it and runs them
 * through parse_key_script(), so that the parser itself decides what a token types. The first
 * token with the same character code and scan code wins; failing that, for a key with a character,
 * the first with the same character code.
 */
#include "monitor/headless/key_script_writer.h"

#include <optional>
#include <vector>

#include "machine/code_page_437.h"
#include "monitor/typed_text.h"

namespace pq {
namespace {

std::string utf8_of(char32_t character) {
  std::string text;
  append_utf8(text, character);
  return text;
}

// Every token that might give the key, the most readable first: the character itself, the
// parser's fixed keys, the function keys, Ctrl and Alt chords, then the numbered forms.
std::vector<std::string> candidates(Keystroke stroke) {
  std::vector<std::string> tokens;
  const uint8_t code = stroke.code;
  // Control codes are left out because a raw line end is layout and types nothing. "<" would open
  // a token; its "<lt>" comes with the fixed names.
  if (code >= 32 && code < 127 && code != '<') tokens.push_back(std::string(1, static_cast<char>(code)));
  if (code >= 128) tokens.push_back(utf8_of(unicode_of_cp437(code)));
  for (std::string_view name : fixed_key_token_names()) tokens.push_back("<" + std::string(name) + ">");
  for (int number = 1; number <= 10; ++number) tokens.push_back("<F" + std::to_string(number) + ">");
  for (char c = 'A'; c <= 'Z'; ++c) tokens.push_back(std::string("<Ctrl-") + c + ">");
  for (char c = 'A'; c <= 'Z'; ++c) tokens.push_back(std::string("<Alt-") + c + ">");
  for (char c = '0'; c <= '9'; ++c) tokens.push_back(std::string("<Alt-") + c + ">");
  tokens.push_back(code == 0 ? "<scan " + std::to_string(stroke.scan) + ">"
                             : "<code " + std::to_string(code) + ">");
  return tokens;
}

std::optional<Keystroke> parsed_stroke(const std::string& token) {
  auto parsed = parse_key_script(token);
  const KeyScript* script = std::get_if<KeyScript>(&parsed);
  if (script == nullptr || script->steps.size() != 1 || script->steps[0].keys.size() != 1) {
    return std::nullopt;
  }
  return script->steps[0].keys[0].stroke;
}

}  // namespace

std::string script_token_for(const ScriptKey& key) {
  // parsed_stroke() passes on only the keystroke, so the flag is settled first.
  if (key.is_break) return "<Break>";
  std::optional<std::string> same_code;
  for (const std::string& token : candidates(key.stroke)) {
    std::optional<Keystroke> stroke = parsed_stroke(token);
    if (!stroke) continue;
    if (stroke->code == key.stroke.code && stroke->scan == key.stroke.scan) return token;
    // Keys without a character share code 0, so matching on it would give <Up> for F1. A key {13,
    // 0xE0} remembers <Enter>, which is {13, 0x1C}, while the search for the exact pair goes on.
    if (!same_code && stroke->code == key.stroke.code && key.stroke.code != 0) {
      same_code = token;
    }
  }
  return same_code.value_or("<scan " + std::to_string(key.stroke.scan) + ">");
}

}  // namespace pq
