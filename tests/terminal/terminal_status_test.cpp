/*
 * Checks the exact wording of the terminal monitor's status line for a given state and width. Each
 * test builds facts through one helper, changes what the case needs and compares the whole string
 * from status_text. Between them the cases fix which parts give way as the columns run out.
 */
#include "monitor/terminal/terminal_status.h"

#include <gtest/gtest.h>

#include "monitor/typed_text.h"

namespace pq {
namespace {

// Starts with several views on, which brings in the "Shift+F11: view" hint; a case for a single
// view must clear it.
StatusFacts facts_of(VideoMode mode, TerminalView view) {
  StatusFacts facts;
  facts.mode = mode;
  facts.view = view;
  facts.several_views = true;
  return facts;
}

TEST(TerminalStatus, SaysTheViewWhereTheExactOneFitsAndTheMonitorsKeysInEightyColumns) {
  struct Case {
    StatusFacts facts;
    const char* said;
  };
  StatusFacts demonstration = facts_of(VideoMode::graphics320, TerminalView::exact);
  demonstration.demonstrating = true;
  StatusFacts printed = facts_of(VideoMode::graphics320, TerminalView::wide);
  printed.notice = "CAT.PIC printed";
  StatusFacts ended = facts_of(VideoMode::graphics320, TerminalView::wide);
  ended.programs_ended = true;
  // A braille cell holds 2 x 4 pixels, so 640 x 200 needs 320 x 50 cells, and the status row makes
  // 51.
  StatusFacts alone = facts_of(VideoMode::graphics640, TerminalView::grid);
  alone.several_views = false;
  const Case cases[] = {
      {facts_of(VideoMode::graphics320, TerminalView::exact),
       "exact view  Shift+F11: view  F11: Ctrl+Break  F12: leave"},
      {facts_of(VideoMode::graphics320, TerminalView::wide),
       "80-column view, exact at 160 x 51  Shift+F11: view  F11: Ctrl+Break  F12: leave"},
      {alone, "80-column view, exact at 320 x 51  F11: Ctrl+Break  F12: leave"},
      {facts_of(VideoMode::text80, TerminalView::clipped),
       "cut off (80 x 24 shows it all)  Shift+F11: view  F11: Ctrl+Break  F12: leave"},
      {demonstration, "demonstration playing  exact view  Shift+F11: view  F11: Ctrl+Break  F12: leave"},
      // Too long for 80 columns: the least needed goes first.
      {printed, "CAT.PIC printed  80-column view  Shift+F11: view  F11: Ctrl+Break  F12: leave"},
      {ended, "the programs have ended: any key leaves"},
  };
  for (const Case& c : cases) {
    const std::string said = status_text(c.facts, 80);
    EXPECT_EQ(said, c.said);
    // Counts decoded characters, since bytes would overstate the width of non-ASCII text.
    EXPECT_LE(decode_utf8(said).size(), 80u);
  }
}

TEST(TerminalStatus, ANarrowTerminalKeepsWhatMattersMost) {
  StatusFacts facts = facts_of(VideoMode::graphics320, TerminalView::grid);
  facts.notice = "dump shot01 written into dumps";
  // The notice takes 30 columns; two blanks and "F12: leave" would make 42.
  EXPECT_EQ(status_text(facts, 40), "dump shot01 written into dumps");
  EXPECT_EQ(status_text(facts, 60), "dump shot01 written into dumps  40-column view  F12: leave");
  EXPECT_EQ(status_text(facts, 10), "dump shot0") << "a notice longer than the line is cut";
  EXPECT_EQ(status_text(facts_of(VideoMode::graphics320, TerminalView::grid), 0), "");
}

}  // namespace
}  // namespace pq
