// The write rule: glyphs, wrapping at the right edge, scrolling of rows 1 to 24, control codes.
#include <string>
#include <thread>

#include "console/control_flow.h"
#include "machine/keyboard_buffer.h"
#include "machine/speaker.h"
#include "screen_fixture.h"

namespace pq {
namespace {

using CharacterOutput = ScreenTest;

// Eighty glyphs fill columns 1 to 80 and the cursor wraps at once, not at the next glyph. The line
// end therefore moves on from row 2 and leaves that row blank.
TEST_F(CharacterOutput, FullRowLeavesCursorAtStartOfNextRow) {
  screen_.print_text(repeat_char(80, 205), ItemEnd::stay);
  expect_cursor(2, 1);
  screen_.print_text("", ItemEnd::line_end);
  expect_cursor(3, 1);
  EXPECT_EQ(row_text(1), std::string(80, '\xCD'));
  EXPECT_EQ(row_text(2), blank_row());
}

// The X is drawn at row 24, column 80, and the wrap scrolls right away, so it is read back from
// row 23, while row 1 now holds what was in row 2.
TEST_F(CharacterOutput, LastColumnOfRow24ScrollsAtOnce) {
  screen_.move_cursor(1, 1);
  write("first");
  screen_.move_cursor(2, 1);
  write("second");
  screen_.move_cursor(24, 80);
  write("X");
  expect_cursor(24, 1);
  EXPECT_EQ(row_text(1).substr(0, 6), "second");
  EXPECT_EQ(row_text(23).substr(79), "X");
  EXPECT_EQ(row_text(24), blank_row());
}

// Each of the two scrolls moves "bottom" up one row, from 24 to 23 to 22, while row 25 keeps its
// text.
TEST_F(CharacterOutput, Row25NeverScrolls) {
  screen_.move_cursor(25, 1);
  write("key row");
  screen_.move_cursor(24, 1);
  write("bottom");
  screen_.end_line();
  EXPECT_EQ(row_text(23).substr(0, 6), "bottom");
  EXPECT_EQ(row_text(25).substr(0, 7), "key row");

  // A row ended from row 25 scrolls rows 1 to 24 too, and comes back to row 24.
  screen_.move_cursor(25, 80);
  write("!");
  expect_cursor(24, 1);
  EXPECT_EQ(row_text(22).substr(0, 6), "bottom");
  EXPECT_EQ(row_text(25).substr(0, 7), "key row");
  EXPECT_EQ(row_text(25)[79], '!');
}

TEST_F(CharacterOutput, PixelsScrollWithTextInGraphicsMode) {
  screen_.set_screen_mode(1);
  screen_.set_pixel(5, 3);      // row 1: lost
  screen_.set_pixel(6, 8 + 2);  // row 2: moves to row 1
  screen_.set_pixel(7, 191);    // last line of row 24: moves to line 183
  screen_.set_pixel(8, 195);    // row 25: stays
  screen_.move_cursor(24, 1);
  screen_.end_line();
  EXPECT_EQ(screen_.pixel_at(5, 3), 0);
  EXPECT_EQ(screen_.pixel_at(6, 2), 3);
  EXPECT_EQ(screen_.pixel_at(6, 10), 0);
  EXPECT_EQ(screen_.pixel_at(7, 183), 3);
  for (int y = 184; y < 192; ++y) EXPECT_EQ(screen_.pixel_at(7, y), 0) << y;
  EXPECT_EQ(screen_.pixel_at(8, 195), 3);
  expect_cursor(24, 1);
}

struct CursorCase {
  const char* name;
  int width;
  int row, column;
  uint8_t code;
  int expected_row, expected_column;
};

// Tab stops stand at columns 1, 9, 17 and so on. From column 66 the next is 73; from 34 in 40
// columns it would be 41, past the edge, so the cursor goes to the next row. Left from column 1
// goes to the end of the row above, but stays put in row 1.
TEST_F(CharacterOutput, ControlCodesMoveTheCursor) {
  const CursorCase cases[] = {
      {"line feed", 80, 5, 7, 10, 6, 1},
      {"carriage return", 80, 5, 7, 13, 6, 1},
      {"carriage return on row 24 scrolls", 80, 24, 7, 13, 24, 1},
      {"right", 80, 3, 5, 28, 3, 6},
      {"right from the last column", 80, 3, 80, 28, 4, 1},
      {"right from the end of row 24", 40, 24, 40, 28, 24, 1},
      {"left", 80, 3, 5, 29, 3, 4},
      {"left from column 1", 80, 5, 1, 29, 4, 80},
      {"left from column 1 in 40 columns", 40, 5, 1, 29, 4, 40},
      {"left from the top left corner", 80, 1, 1, 29, 1, 1},
      {"tab from column 1", 80, 1, 1, 9, 1, 9},
      {"tab from a stop", 80, 1, 9, 9, 1, 17},
      {"tab just before a stop", 80, 1, 8, 9, 1, 9},
      {"tab to the last stop", 80, 1, 66, 9, 1, 73},
      {"tab from the last column", 80, 1, 80, 9, 2, 1},
      {"tab past the last stop of 40 columns", 40, 1, 34, 9, 2, 1},
      {"beep", 80, 4, 4, 7, 4, 4},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.set_text_width(c.width);
    screen_.move_cursor(c.row, c.column);
    screen_.write_character(c.code);
    expect_cursor(c.expected_row, c.expected_column);
  }
}

// From column 3 the tab goes to column 9 and blanks columns 3 to 8, so six of the x's go and those
// from column 9 on stay.
TEST_F(CharacterOutput, TabWritesBlanksOverTheRow) {
  write(std::string(20, 'x'));
  screen_.move_cursor(1, 3);
  screen_.write_character(9);
  EXPECT_EQ(row_text(1).substr(0, 10), "xx      xx");
}

// The left code puts the cursor back on the b, which the c replaces; the right code then skips
// column 3, so the d lands in column 4 with a blank before it.
TEST_F(CharacterOutput, CursorMovesDrawNothing) {
  write("ab");
  screen_.write_character(29);
  EXPECT_EQ(row_text(1).substr(0, 2), "ab");  // the character under the cursor still shows
  write("c");
  EXPECT_EQ(row_text(1).substr(0, 3), "ac ");
  screen_.write_character(28);
  write("d");
  EXPECT_EQ(row_text(1).substr(0, 4), "ac d");
}

TEST_F(CharacterOutput, OtherControlCodesAreDrawn) {
  const uint8_t drawn[] = {0, 1, 8, 11, 27, 31, 127, 255};
  for (uint8_t code : drawn) screen_.write_character(code);
  // A drawn code is stored in its cell unchanged; the eight of them take the cursor to column 9.
  for (size_t i = 0; i < sizeof drawn; ++i) {
    EXPECT_EQ(video().cells[0][i], drawn[i]) << "code " << int{drawn[i]};
  }
  expect_cursor(1, 9);
}

TEST_F(CharacterOutput, FormFeedClearsTheScreen) {
  write("text");
  screen_.move_cursor(10, 10);
  screen_.write_character(12);
  EXPECT_EQ(row_text(1), blank_row());
  expect_cursor(1, 1);
}

TEST_F(CharacterOutput, BeepStartsATone) {
  uint32_t beeps = machine().speaker.beeps;
  screen_.write_character(7);
  EXPECT_EQ(machine().speaker.beeps, beeps + 1);
  EXPECT_EQ(machine().speaker.kind, ToneKind::beep);
  // The tone's end still lies ahead, so the write came back without waiting for its own beep to
  // finish.
  EXPECT_GT(tone_end_ns(machine()), monotonic_ns());
  EXPECT_EQ(row_text(1), blank_row());
}

TEST_F(CharacterOutput, BeepWaitsForTheEarlierTone) {
  start_tone(machine(), ToneKind::refusal);
  int64_t earlier_end = tone_end_ns(machine());
  screen_.write_character(7);
  EXPECT_GE(machine().speaker.start_ns, earlier_end);
  EXPECT_EQ(machine().speaker.kind, ToneKind::beep);
}

// The break is used up as it ends the program, so it no longer waits afterwards, and the beep it
// cut off is not counted.
TEST_F(CharacterOutput, BreakWhileWaitingForAToneEndsTheProgram) {
  start_tone(machine(), ToneKind::beep);
  // A break that is pending while a tone still sounds.
  machine().keyboard.input.fetch_or(kInputBreak);
  put_key(machine(), Keystroke{'a', 30});
  uint32_t beeps = machine().speaker.beeps;
  EXPECT_THROW(screen_.write_character(7), BreakRequest);
  EXPECT_FALSE(break_waiting(machine()));
  EXPECT_EQ(machine().speaker.beeps, beeps);
  EXPECT_EQ(keys_waiting(machine()), 1);  // the keystroke behind the break is still there
}

TEST_F(CharacterOutput, BreakKeyPressedDuringTheWaitEndsTheProgram) {
  start_tone(machine(), ToneKind::beep);
  // Set so far ahead that the wait can end early only through the break from the other thread.
  machine().speaker.end_ns = monotonic_ns() + 60'000'000'000;  // a tone that would last a minute
  std::thread break_key([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    press_break(machine());
  });
  EXPECT_THROW(screen_.write_character(7), BreakRequest);
  // EXPECT_THROW lets the test go on after a failure, so the join is still reached; a thread
  // destroyed unjoined would end the process.
  break_key.join();
  EXPECT_FALSE(break_waiting(machine()));
}

// Ctrl+C typed while a beep waits for the tone before it ends the program as the break key does,
// when it is the next keystroke; a key typed before it keeps its place, and so does the Ctrl+C.
TEST_F(CharacterOutput, CtrlCWaitingWhileABeepWaitsEndsTheProgram) {
  struct Case {
    const char* what;
    std::vector<Keystroke> typed;
    bool breaks;
    int left;
  };
  // The first keystroke decides: with the a ahead of Ctrl+C, the beep sounds after its wait and
  // both keys stay, so 2 are left.
  const Case cases[] = {
      {"Ctrl+C alone", {{3, 0x2E}}, true, 0},
      {"Ctrl+C before another key", {{3, 0x2E}, {'a', 30}}, true, 1},
      {"Ctrl+C behind another key", {{'a', 30}, {3, 0x2E}}, false, 2},
      {"another key", {{'a', 30}}, false, 1},
  };
  for (const Case& c : cases) {
    start_tone(machine(), ToneKind::beep);
    // Kept short because the cases that do not break sit it out in full.
    machine().speaker.end_ns = monotonic_ns() + 50'000'000;  // 50 ms left
    for (Keystroke key : c.typed) put_key(machine(), key);
    // Read after start_tone, so that only the beep written below can change it.
    uint32_t beeps = machine().speaker.beeps;
    if (c.breaks) {
      EXPECT_THROW(screen_.write_character(7), BreakRequest) << c.what;
      EXPECT_EQ(machine().speaker.beeps, beeps) << c.what;
    } else {
      EXPECT_NO_THROW(screen_.write_character(7)) << c.what;
      EXPECT_EQ(machine().speaker.beeps, beeps + 1) << c.what;
    }
    EXPECT_EQ(keys_waiting(machine()), c.left) << c.what;
    while (keys_waiting(machine()) > 0) take_key(machine());
  }
}

// The key comes from another thread after about 10 ms, so a single look at the keyboard before the
// wait would miss it, and the write would last the whole minute.
TEST_F(CharacterOutput, CtrlCTypedDuringTheWaitEndsTheProgram) {
  start_tone(machine(), ToneKind::beep);
  machine().speaker.end_ns = monotonic_ns() + 60'000'000'000;  // a tone that would last a minute
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    put_key(machine(), Keystroke{3, 0x2E});
  });
  EXPECT_THROW(screen_.write_character(7), BreakRequest);
  typist.join();
  EXPECT_EQ(keys_waiting(machine()), 0) << "the Ctrl+C is taken";
}

// Asks only that the number differs after a write, not by how much.
TEST_F(CharacterOutput, WritingChangesTheGeneration) {
  uint32_t before = video().generation.load();
  write("a");
  EXPECT_NE(video().generation.load(), before);
}

}  // namespace
}  // namespace pq
