/*
 * Checks the text that script_token_for writes for a key. One test fixes the spelling for chosen
 * keys; the other sends tokens back through parse_key_script, by way of key_of, and expects the
 * code and scan they were made from. Together they keep the writer and the parser in step, so a
 * change to a name in one has to be made in the other.
 */
#include "monitor/headless/key_script_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/pc_keyboard.h"

namespace pq {
namespace {

// The one key a token gives, read back through the script parser.
std::optional<ScriptKey> key_of(const std::string& token) {
  auto parsed = parse_key_script(token);
  const KeyScript* script = std::get_if<KeyScript>(&parsed);
  // A token that fails to parse, types nothing or splits into several keys or steps gives no key,
  // which the callers' assertions then report.
  if (script == nullptr || script->steps.size() != 1 || script->steps[0].keys.size() != 1) return std::nullopt;
  return script->steps[0].keys[0];
}

TEST(KeyScriptWriter, NamesAKeyAsAPersonWouldWriteIt) {
  struct Case {
    ScriptKey key;
    std::string token;
  };
  // Code and scan decide together: code 8 is <Bksp> with scan 14 but <Ctrl-H> with scan 35. Code
  // 10 needs a <code> token because a bare line end in a script types nothing, and a scan without
  // a name, such as 84, falls back to <scan>.
  const Case cases[] = {
      {{{'a', 30}, false}, "a"},
      {{{' ', 57}, false}, " "},
      {{{'<', 51}, false}, "<lt>"},
      {{{13, 28}, false}, "<Enter>"},
      {{{8, 14}, false}, "<Bksp>"},
      {{{8, 35}, false}, "<Ctrl-H>"},
      {{{3, 46}, false}, "<Ctrl-C>"},
      {{{27, 1}, false}, "<Esc>"},
      {{{0, 72}, false}, "<Up>"},
      {{{0, 68}, false}, "<F10>"},
      {{{0, 45}, false}, "<Alt-X>"},
      {{{0, 120}, false}, "<Alt-1>"},
      {{{0, 118}, false}, "<Ctrl-PgDn>"},
      {{{0, 84}, false}, "<scan 84>"},
      {{{0, 76}, false}, "<Pad5>"},
      {{{130, 0}, false}, "é"},
      {{{176, 0}, false}, "░"},
      {{{10, 28}, false}, "<code 10>"},
      {{{3, 0}, true}, "<Break>"},
      // The keypad's 5 gives "5" with another scan code; the program sees only the code.
      {{{'5', 76}, false}, "5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(script_token_for(c.key), c.token) << int{c.key.stroke.code} << "," << int{c.key.stroke.scan};
  }
}

TEST(KeyScriptWriter, EveryKeyOfTheKeyboardReadsBackAsItself) {
  std::vector<Keystroke> strokes;
  // Code 0 is left to the next loop, which pairs it with every scan code. The counters are int
  // because a uint8_t would wrap to 0 before reaching 256.
  for (int code = 1; code < 256; ++code) strokes.push_back(keystroke_for_character(static_cast<uint8_t>(code)));
  for (int scan = 0; scan < 256; ++scan) strokes.push_back({0, static_cast<uint8_t>(scan)});
  for (char letter = 'A'; letter <= 'Z'; ++letter) strokes.push_back(*ctrl_letter(letter));
  for (Keystroke stroke : strokes) {
    const std::string token = script_token_for({stroke, false});
    std::optional<ScriptKey> back = key_of(token);
    ASSERT_TRUE(back) << token;
    EXPECT_FALSE(back->is_break);
    EXPECT_EQ(back->stroke.code, stroke.code) << token;
    EXPECT_EQ(back->stroke.scan, stroke.scan) << token;
  }
  // Break is told by its flag, not by its stroke, so it is checked apart from the loop and only
  // the flag is compared.
  std::optional<ScriptKey> brk = key_of(script_token_for({{3, 0}, true}));
  ASSERT_TRUE(brk);
  EXPECT_TRUE(brk->is_break);
}

}  // namespace
}  // namespace pq
