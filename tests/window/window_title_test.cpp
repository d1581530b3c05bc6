#include "monitor/window/window_title.h"

#include <gtest/gtest.h>

#include "machine/speaker.h"
#include "monitor/notice_board.h"

namespace pq {
namespace {

TEST(WindowTitle, SaysWhatThePersonCanDoNow) {
  WindowTitle title;
  EXPECT_EQ(title.text(0), "Pixelquilter");
  title.demonstration_playing(true);
  EXPECT_EQ(title.text(0), "Pixelquilter - demonstration; your keys are taken once it has played");
  title.show_message("screenshot saved as X", 10);
  EXPECT_EQ(title.text(5), "Pixelquilter - screenshot saved as X");
  EXPECT_EQ(title.text(10), "Pixelquilter - demonstration; your keys are taken once it has played");
  title.demonstration_playing(false);
  EXPECT_EQ(title.text(10), "Pixelquilter");
  title.demonstration_playing(true);
  title.programs_ended();
  EXPECT_EQ(title.text(10), "Pixelquilter - the programs have ended; press any key to close")
      << "the end is news over a demonstration that the end cut short";
}

// A message that shows when the programs end stays beside the end for its while, whichever of
// the two the window heard of first: the editor's rescue is told just as the editor ends.
TEST(WindowTitle, AMessageAtTheEndStaysBesideTheEnd) {
  const char* const both = "Pixelquilter - kept as RESCUE01.PIC - the programs have ended; press any key to close";
  WindowTitle message_first;
  message_first.show_message("kept as RESCUE01.PIC", 10);
  message_first.programs_ended();
  EXPECT_EQ(message_first.text(5), both);
  WindowTitle end_first;
  end_first.programs_ended();
  end_first.show_message("kept as RESCUE01.PIC", 10);
  EXPECT_EQ(end_first.text(5), both);
  EXPECT_EQ(end_first.text(10), "Pixelquilter - the programs have ended; press any key to close");
}

// A notice posted (what became of a print) shows for its while, once: a screenshot's message
// after it is not covered by it again.
TEST(WindowTitle, ShowsANoticeForItsWhile) {
  WindowTitle title;
  NoticeBoard board;
  const int64_t now = monotonic_ns();
  title.take_notice(board, now);
  EXPECT_EQ(title.text(now), "Pixelquilter") << "nothing posted";
  board.post("Printed CAT.PIC to Office", nullptr, 1'000'000'000);
  title.take_notice(board, now);
  EXPECT_EQ(title.text(now), "Pixelquilter - Printed CAT.PIC to Office");
  const int64_t until = board.showing(now)->until_ns;
  EXPECT_EQ(title.next_change_ns(now), until) << "the window wakes to take it down";
  EXPECT_EQ(title.text(until), "Pixelquilter");
  title.show_message("screenshot saved as X", now + 10);
  title.take_notice(board, now);
  EXPECT_EQ(title.text(now), "Pixelquilter - screenshot saved as X");
}

}  // namespace
}  // namespace pq
