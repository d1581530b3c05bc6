// A print run as the pages a dot-matrix printer makes of it, as the text the print queue gets,
// and the spool's run names that carry a run's number and title.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/printout_text.h"
#include "machine/printer_port.h"

namespace pq {
namespace {

// The pages as lines, passes joined by "|".
std::vector<std::vector<std::string>> shown(const std::vector<PrintedPage>& pages) {
  std::vector<std::vector<std::string>> result;
  for (const PrintedPage& page : pages) {
    std::vector<std::string> lines;
    for (const PrintedLine& line : page.lines) {
      std::string text;
      // The bar goes in front of every pass but the first: the passes "abc" and "__" become
      // "abc|__", and a line of one pass stays as it is.
      for (size_t i = 0; i < line.passes.size(); ++i) text += (i ? "|" : "") + line.passes[i];
      lines.push_back(text);
    }
    result.push_back(lines);
  }
  return result;
}

// Each line holds its own number, so a page's first or last line tells where the run was split:
// lines_of(2) is "1\r\n2\r\n".
std::string lines_of(int count) {
  std::string run;
  for (int i = 1; i <= count; ++i) run += std::to_string(i) + "\r\n";
  return run;
}

TEST(Printout, LaysTheRunOutAsLinesOnPages) {
  struct Case {
    const char* what;
    std::string run;
    std::vector<std::vector<std::string>> pages;
  };
  // The blanks at a line's end are expected to go, while those at its start and an empty line
  // stay. The literal with the escape code is split before its "b" because a hex escape takes in
  // every hex digit that follows, and "b" is one.
  const Case cases[] = {
      {"nothing printed", "", {}},
      {"lines with their blanks, an empty line", "* *  \r\n\r\n **\r\n", {{"* *", "", " **"}}},
      {"a last line without its line end", "ab\r\ncd", {{"ab", "cd"}}},
      {"a form feed starts a page", "a\r\n\fb\r\n", {{"a"}, {"b"}}},
      {"a form feed at the end leaves no blank page", "a\r\n\f", {{"a"}}},
      {"a carriage return strikes over", "abc\r__\r\n", {{"abc|__"}}},
      {"going on past the struck part stays one pass", "ab\rab  cd\r\n", {{"ab|ab  cd"}}},
      {"control codes print nothing", std::string("a\x07\x1b" "b\x7f\r\n"), {{"ab"}}},
      {"past 80 columns the line goes on below", std::string(85, 'x') + "\r\n",
       {{std::string(80, 'x'), "xxxxx"}}},
      {"code page 437 codes are kept as they are", "\xc9\xcd\xbb\r\n", {{"\xc9\xcd\xbb"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(printout_pages(c.run)), c.pages) << c.what;
}

TEST(Printout, SixtySixLinesFillAPage) {
  const std::vector<PrintedPage> pages = printout_pages(lines_of(140));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].lines.size(), 66u);
  EXPECT_EQ(pages[1].lines.size(), 66u);
  EXPECT_EQ(shown(pages)[1][0], "67");
  EXPECT_EQ(shown(pages)[2].back(), "140");
  EXPECT_EQ(printout_pages(lines_of(66)).size(), 1u) << "the 66th line end leaves no blank page";
}

TEST(Printout, TheQueueGetsUnicodeTextWithItsLineEnds) {
  struct Case {
    std::string run;
    std::string text;
  };
  // Unlike the page layout, this text keeps the form feed and each carriage return and line feed
  // as characters. Codes above 127 become their Unicode characters.
  const Case cases[] = {
      {"* *\r\n\r\n", "* *\r\n\r\n"},
      {"\xc9\xcd\xbb\r\n", "\u2554\u2550\u2557\r\n"},    // the frame's corners and line
      {"\x82t\x8a\r\n", "\u00e9t\u00e8\r\n"},            // accented letters
      {"\xe1\xf8\xfe\r\n", "\u00df\u00b0\u25a0\r\n"},   // sharp s, degree, the square
      {"a\fb\x07\x1b" "c\x7f\r\n", "a\fbc\r\n"},         // a page break kept, controls dropped
  };
  for (const Case& c : cases) EXPECT_EQ(printout_unicode_text(c.run), c.text);
}

TEST(SpoolRunNames, CarryTheNumberAndTheTitle) {
  EXPECT_EQ(spool_run_name(7, "CAT.PIC", false), "run-000007-CAT.PIC.part");
  EXPECT_EQ(spool_run_name(12, "", true), "run-000012.prn");
  struct Case {
    const char* name;
    bool is_run;
    uint32_t number;
    const char* title;
    bool handed_over;
  };
  // The title may itself hold a dash, as "A-B" does: the first dash after the number ends the
  // number, and the rest belongs to the title. A name is no run with another ending, with a letter
  // among the six digits, or with a title that follows the number without a dash.
  for (const Case& c : {Case{"run-000007-CAT.PIC.part", true, 7, "CAT.PIC", false},
                        Case{"run-000012.prn", true, 12, "", true},
                        Case{"run-000003-A-B.prn", true, 3, "A-B", true},
                        Case{"run-000003-CAT.PIC.refused", false, 0, "", false},
                        Case{"run-000003-CAT.PIC.txt", false, 0, "", false},
                        Case{"run-00003x.prn", false, 0, "", false},
                        Case{"run-000003CAT.prn", false, 0, "", false},
                        Case{"session-abc", false, 0, "", false}}) {
    std::optional<SpoolRunName> run = spool_run_of(c.name);
    ASSERT_EQ(run.has_value(), c.is_run) << c.name;
    // A name that is no run has no fields to compare, and reading them from an empty optional
    // would be undefined.
    if (!run) continue;
    EXPECT_EQ(run->number, c.number) << c.name;
    EXPECT_EQ(run->title, c.title) << c.name;
    EXPECT_EQ(run->handed_over, c.handed_over) << c.name;
  }
}

}  // namespace
}  // namespace pq
