/*
 * Feeds script texts to parse_key_script, which gives either a KeyScript or a KeyScriptError, and
 * checks both outcomes from tables. For valid scripts, steps_of and describe turn the parsed steps
 * into short strings that compare as plain lists. For bad ones the line, the column and a part of
 * the message are compared. Two single tests at the end cover how long tokens are cut in messages
 * and the place each step records.
 */
#include "monitor/headless/key_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace pq {
namespace {

// A step written compactly: "k:CODE,SCAN" for a key, "b" for a break, "d:NAME" for a dump,
// several keys of one step joined with " ".
std::string describe(const ScriptStep& step) {
  // A dump step is told by its name alone, so it returns before the keys are looked at.
  if (step.kind == ScriptStep::Kind::dump) return "d:" + step.dump_name;
  std::string text;
  for (const ScriptKey& key : step.keys) {
    if (!text.empty()) text += ' ';
    // A break shows no code or scan, so a case in the table can't check what stroke comes with it.
    text += key.is_break ? std::string("b")
                         : "k:" + std::to_string(key.stroke.code) + "," +
                               std::to_string(key.stroke.scan);
  }
  return text;
}

std::vector<std::string> steps_of(std::string_view script) {
  auto parsed = parse_key_script(script);
  // The error is recorded as a failure here because the empty list returned below would otherwise
  // equal the expectation of a script without steps.
  if (auto* error = std::get_if<KeyScriptError>(&parsed)) {
    ADD_FAILURE() << "unexpected error at " << error->place.line << ":" << error->place.column
                  << ": " << error->message;
    return {};
  }
  std::vector<std::string> steps;
  for (const ScriptStep& step : std::get<KeyScript>(parsed).steps) steps.push_back(describe(step));
  return steps;
}

// Shows a script in a test's name and messages with its line ends and other bytes escaped.
std::string escaped(std::string_view script) {
  std::string out;
  // The bytes are taken as unsigned: a negative char would be widened to int and print as more
  // than two hex digits. An escape such as \xC3 takes four characters and the closing zero, which
  // fits the buffer of eight.
  for (unsigned char c : script) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The steps are written in the form describe gives, one string for each step.
struct ValidCase {
  const char* script;
  std::vector<std::string> steps;
};
// GoogleTest finds this by the type's namespace and uses it wherever it prints the parameter.
void PrintTo(const ValidCase& c, std::ostream* out) { *out << escaped(c.script); }

class ValidScript : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidScript, GivesItsSteps) {
  EXPECT_EQ(steps_of(GetParam().script), GetParam().steps) << GetParam().script;
}

// A line end outside a token types nothing, so "3\n" is one key. A code alone gets the scan code
// of a key that gives it: <code 65> has 30, the same as "a", while 255 has no such key and gets 0.
// The character ☺ is code 1 and so gives the same stroke as <Ctrl-A>, 1,30. In the type-ahead case
// x and y are steps of their own, and the four keys between them share one. An empty group leaves
// no step at all.
INSTANTIATE_TEST_SUITE_P(
    KeyScript, ValidScript,
    ::testing::Values(
        ValidCase{"", {}},
        ValidCase{"\n\r\n\r", {}},
        // Each character is the key that types it, with its scan code on the US keyboard.
        ValidCase{"aZ1 ", {"k:97,30", "k:90,44", "k:49,2", "k:32,57"}},
        ValidCase{"3\n", {"k:51,4"}},
        ValidCase{">", {"k:62,52"}},
        ValidCase{"\t", {"k:9,15"}},
        ValidCase{"<Enter><Esc><Bksp><Tab><Space><lt>",
                  {"k:13,28", "k:27,1", "k:8,14", "k:9,15", "k:32,57", "k:60,51"}},
        ValidCase{"<Ctrl-A><Ctrl-C><Ctrl-Z>", {"k:1,30", "k:3,46", "k:26,44"}},
        ValidCase{"<code 65><code 0><code 255><code 007>",
                  {"k:65,30", "k:0,3", "k:255,0", "k:7,34"}},
        ValidCase{"<Up><Down><Left><Right><Home><End><PgUp><PgDn><Ins><Del><Pad5>",
                  {"k:0,72", "k:0,80", "k:0,75", "k:0,77", "k:0,71", "k:0,79", "k:0,73",
                   "k:0,81", "k:0,82", "k:0,83", "k:0,76"}},
        ValidCase{"<F1><F10>", {"k:0,59", "k:0,68"}},
        ValidCase{"<Ctrl-Left><Ctrl-Right><Ctrl-Home><Ctrl-End><Ctrl-PgDn>",
                  {"k:0,115", "k:0,116", "k:0,119", "k:0,117", "k:0,118"}},
        ValidCase{"<scan 72><scan 0>", {"k:0,72", "k:0,0"}},
        ValidCase{"<Alt-Q><Alt-M><Alt-1><Alt-9><Alt-0>",
                  {"k:0,16", "k:0,50", "k:0,120", "k:0,128", "k:0,129"}},
        ValidCase{"<Break>", {"b"}},
        ValidCase{"<dump menu>1<dump after-1.x_y>", {"d:menu", "k:49,2", "d:after-1.x_y"}},
        // A type-ahead group is one step, line ends inside it included.
        ValidCase{"x<ahead>1\n2<Enter><Break></ahead>y",
                  {"k:120,45", "k:49,2 k:50,3 k:13,28 b", "k:121,21"}},
        ValidCase{"<ahead></ahead>", {}},
        // Code page 437 characters other than ASCII, as a dump shows them.
        ValidCase{"\xC3\xA9\xE2\x96\x91\xE2\x98\xBA\xE2\x8C\x82",  // é ░ ☺ ⌂
                  {"k:130,0", "k:176,0", "k:1,30", "k:127,14"}},
        ValidCase{"\xEF\xBB\xBFq", {"k:113,16"}}));  // a byte order mark is no key

// Line and column count from 1. The message part may stand anywhere in the message, so a case can
// name just the words that matter to it.
struct ErrorCase {
  const char* script;
  int line;
  int column;
  const char* message_part;
};
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << escaped(c.script); }

class BadScript : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BadScript, IsRefusedWithItsPlace) {
  const ErrorCase& c = GetParam();
  auto parsed = parse_key_script(c.script);
  // This has to stop the test, since std::get below throws when the parse gave a script.
  ASSERT_TRUE(std::holds_alternative<KeyScriptError>(parsed)) << c.script;
  const KeyScriptError& error = std::get<KeyScriptError>(parsed);
  EXPECT_EQ(error.place.line, c.line) << c.script;
  EXPECT_EQ(error.place.column, c.column) << c.script;
  EXPECT_NE(error.message.find(c.message_part), std::string::npos)
      << c.script << " gave: " << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    KeyScript, BadScript,
    ::testing::Values(
        ErrorCase{"ab<Foo>", 1, 3, "unknown token <Foo>"},
        ErrorCase{"a\nbc\n  <enter>", 3, 3, "unknown token <enter>"},  // names are case-sensitive
        ErrorCase{"a\r\nb<ENTER>", 2, 2, "unknown token"},
        ErrorCase{"a\rb<x>", 2, 2, "unknown token"},  // a lone CR ends a line too
        ErrorCase{"<Ctrl-a>", 1, 1, "unknown token"},
        ErrorCase{"<Alt-?>", 1, 1, "unknown token"},
        ErrorCase{"<F11>", 1, 1, "unknown token"},
        ErrorCase{"<F0>", 1, 1, "unknown token"},
        ErrorCase{"<F01>", 1, 1, "unknown token"},
        ErrorCase{"<>", 1, 1, "unknown token <>"},
        ErrorCase{"\xC3\xA9<Up", 1, 2, "not closed"},  // columns count characters, not bytes
        ErrorCase{"\xEF\xBB\xBF<Foo>", 1, 1, "unknown token"},  // a byte order mark takes no column
        ErrorCase{"<dump x\n>", 1, 1, "not closed"},
        ErrorCase{"<code 256>", 1, 1, "0 to 255"},
        ErrorCase{"<code -1>", 1, 1, "0 to 255"},
        ErrorCase{"<code >", 1, 1, "0 to 255"},
        ErrorCase{"<code 6a>", 1, 1, "0 to 255"},
        ErrorCase{"<scan 1000>", 1, 1, "0 to 255"},
        ErrorCase{"<code  65>", 1, 1, "0 to 255"},
        ErrorCase{"<dump ../up>", 1, 1, "dump name"},
        ErrorCase{"<dump a/b>", 1, 1, "dump name"},
        ErrorCase{"<dump .hidden>", 1, 1, "dump name"},
        ErrorCase{"<dump >", 1, 1, "dump name"},
        ErrorCase{"<dump>", 1, 1, "unknown token"},
        ErrorCase{"x\n <ahead>ab", 2, 2, "not closed by </ahead>"},
        ErrorCase{"<ahead>a<ahead>", 1, 9, "<ahead> inside <ahead>"},
        ErrorCase{"a</ahead>", 1, 2, "</ahead> without <ahead>"},
        ErrorCase{"<ahead>a<dump x></ahead>", 1, 9, "inside <ahead>"},
        ErrorCase{"ok\n\xE2\x82\xAC", 2, 1, "U+20AC"},  // € is no code page 437 character
        ErrorCase{"a\xFF", 1, 2, "UTF-8"},
        ErrorCase{"a\xC3", 1, 2, "UTF-8"},
        ErrorCase{"\xC0\xAF", 1, 1, "UTF-8"}));  // an overlong "/"

// A broken token as long as a whole file is shown by its first 40 characters only.
TEST(KeyScript, AnErrorShowsOnlyAShortPieceOfALongToken) {
  const std::string long_name(1'000'000, 'x');
  const std::string shown_name = std::string(40, 'x') + "...";
  std::string accents;
  for (int i = 0; i < 50; ++i) accents += "\xC3\xA9";  // é, two bytes each
  // Each pair is a script and the start its message must have. For an unknown token the 40
  // characters count from behind the "<". For <code they include "code " itself, which leaves 35
  // x's, while for <dump they count the name only. The accents show that characters are counted,
  // not bytes: 40 of them are 80 bytes, and none is split. The last case has exactly 40 characters
  // and is shown whole, without the dots.
  const std::pair<std::string, std::string> cases[] = {
      {"<" + long_name + ">", "unknown token <" + shown_name + ">"},
      {"<" + long_name + "\n", "the token \"<" + shown_name + "\" is not closed by \">\" on its line"},
      {"<code " + long_name + ">", "malformed token <code " + std::string(35, 'x') + "...>"},
      {"<dump " + long_name + ">", "malformed token <dump " + shown_name + ">"},
      {"<" + accents + ">", "unknown token <" + accents.substr(0, 80) + "...>"},
      {"<" + std::string(40, 'y') + ">", "unknown token <" + std::string(40, 'y') + ">"},
  };
  for (const auto& [script, message] : cases) {
    auto parsed = parse_key_script(script);
    ASSERT_TRUE(std::holds_alternative<KeyScriptError>(parsed)) << message;
    const std::string& got = std::get<KeyScriptError>(parsed).message;
    // Only the start is compared, as a malformed token's message goes on with the reason. The
    // length check then makes sure that the rest doesn't carry the long token after all.
    EXPECT_EQ(got.substr(0, message.size()), message);
    EXPECT_LT(got.size(), 200u) << message;
  }
}

TEST(KeyScript, AStepKnowsWhereItStands) {
  auto parsed = parse_key_script("a\n\n<ahead>bc</ahead><dump x>");
  const auto& steps = std::get<KeyScript>(parsed).steps;
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[1].place.line, 3);
  EXPECT_EQ(steps[1].place.column, 1);
  EXPECT_EQ(steps[2].place.column, 18);
}

}  // namespace
}  // namespace pq
