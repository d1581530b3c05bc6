/*
 * Checks how a rendered picture, a status line and a cursor are put together into one frame of the
 * terminal's size. The first test gives status_row bare pictures; the fixture's tests set up a
 * machine's video state, render it and compose the frame, then look at single cells. The last test
 * goes through many raw modes and cursor places and checks sizes and bounds alone. Cells and frame
 * rows count from 0, while the machine's cursor counts from 1.
 */
#include "monitor/terminal/terminal_layout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "machine/character_rom.h"
#include "machine/machine.h"

namespace pq {
namespace {

// A single "x" in the last cell is enough to make the last row count as not blank.
TerminalPicture picture_of(TerminalSize size, TerminalView view, bool last_row_blank) {
  TerminalPicture picture;
  picture.view = view;
  picture.size = size;
  picture.cells.assign(static_cast<size_t>(size.columns) * size.rows, U' ');
  if (!last_row_blank) picture.cells.back() = U'x';
  return picture;
}

TEST(TerminalLayout, TheStatusLineGoesBelowThePictureOrOnABlankLastRow) {
  struct Case {
    TerminalSize terminal;
    TerminalView view;
    bool last_row_blank;
    std::optional<int> row;
  };
  // Rows count from 0. A picture of 25 rows fills 0 to 24, so the status goes to 25 even in a
  // terminal of 60 rows. With just 25 rows it may take row 24 if that is blank, and otherwise has
  // no place. A clipped picture gives up the terminal's last row, 19 of 20, whatever it holds.
  const Case cases[] = {
      {{80, 26}, TerminalView::grid, false, 25},
      {{100, 60}, TerminalView::grid, false, 25},
      {{80, 25}, TerminalView::grid, true, 24},
      {{80, 25}, TerminalView::grid, false, std::nullopt},
      {{60, 20}, TerminalView::clipped, false, 19},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_row(picture_of({80, 25}, c.view, c.last_row_blank), c.terminal), c.row)
        << c.terminal.columns << " x " << c.terminal.rows;
  }
}

class TerminalFrameTest : public ::testing::Test {
 protected:
  // Goes the whole way from video state to frame, with no view asked for, so the terminal's size
  // and the mode decide which one is shown.
  TerminalFrame frame_in(TerminalSize terminal) {
    const VideoMode mode = machine->video.mode;
    TerminalPicture picture;
    render_picture(machine->video, mode, view_to_show(mode, terminal, std::nullopt), terminal, picture);
    return compose_frame(machine->video, picture, terminal, "status");
  }
  void paint_glyph(int row, int column, int code) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The ROM keeps the leftmost pixel in the top bit, hence 7 - x. Pixels that are off are
        // written as 0, so an earlier glyph in the cell is wiped.
        machine->video.pixels[row * 8 + y][column * 8 + x] = (kCharacterRom[code][y] >> (7 - x)) & 1 ? 3 : 0;
      }
    }
  }
  std::unique_ptr<MachineState> machine = make_private_machine();
};

TEST_F(TerminalFrameTest, ThePictureIsCutToTheTerminalInTheScreensColoursAndTheStatusInReverse) {
  machine->video.mode = VideoMode::text80;
  // A terminal of 60 columns ends at column 59, so "a" is the last character to show and "b" the
  // first to be cut.
  machine->video.cells[0][59] = 'a';
  machine->video.cells[0][60] = 'b';
  TerminalFrame frame = frame_in({60, 10});
  EXPECT_EQ(frame.at(59, 0), (FrameCell{U'a', CellStyle::screen_text}));
  EXPECT_EQ(frame.at(0, 8), (FrameCell{U' ', CellStyle::screen_text})) << "blank cells of the screen are black too";
  // "status" has six letters and fills columns 0 to 5 of the last row, so column 6 is the first
  // one outside it.
  EXPECT_EQ(frame.at(0, 9), (FrameCell{U's', CellStyle::status}));
  EXPECT_EQ(frame.at(5, 9).style, CellStyle::status);
  EXPECT_EQ(frame.at(6, 9).style, CellStyle::outside) << "only the text is in reverse";

  // The picture is now 80 x 25 in a terminal of 100 x 30: (79, 24) is its last cell and column 80
  // the first beyond it.
  machine->video.mode = VideoMode::graphics320;
  frame = frame_in({100, 30});
  EXPECT_EQ(frame.at(79, 24).style, CellStyle::screen_graphics) << "white on black";
  EXPECT_EQ(frame.at(80, 0).style, CellStyle::outside) << "beyond the picture, the terminal's own";
}

TEST_F(TerminalFrameTest, AWideCharacterThatTheTerminalCutsInHalfIsNotShown) {
  machine->video.mode = VideoMode::graphics320;
  paint_glyph(0, 0, 'A');
  paint_glyph(0, 1, 'B');
  TerminalFrame frame = frame_in({80, 25});
  EXPECT_EQ(frame.at(0, 0).character, U'Ａ');
  EXPECT_EQ(frame.at(1, 0).character, kRightHalf);
  TerminalPicture picture;
  // Rendered for 80 columns and composed for 3, so that the cut falls inside a character: "A"
  // takes columns 0 and 1, "B" takes 2 and 3, and only the first half of "B" would fit.
  render_picture(machine->video, VideoMode::graphics320, TerminalView::wide, {80, 25}, picture);
  frame = compose_frame(machine->video, picture, {3, 25}, "");
  EXPECT_EQ(frame.at(2, 0).character, U' ') << "half of B";
}

TEST_F(TerminalFrameTest, TheCursorStandsWhereItsCellBeginsInTheView) {
  struct Case {
    VideoMode mode;
    TerminalSize terminal;
    int column, row;
  };
  // The cursor is at row 3, column 5, which is 2 and 4 from 0. At one terminal cell for each
  // character it stays there. In 160 x 51 a character takes 4 columns and 2 rows, giving 16 and 4;
  // in 80 x 25 it takes 2 columns and 1 row, giving 8 and 2.
  const Case cases[] = {
      {VideoMode::text80, {80, 26}, 4, 2},
      {VideoMode::graphics320, {160, 51}, 16, 4},
      {VideoMode::graphics320, {80, 25}, 8, 2},
      {VideoMode::graphics640, {80, 24}, 4, 2},
  };
  for (const Case& c : cases) {
    machine->video.mode = c.mode;
    machine->video.cursor_row = 3;
    machine->video.cursor_column = 5;
    machine->video.cursor_shown = 1;
    machine->video.cursor_insert = 1;
    TerminalFrame frame = frame_in(c.terminal);
    ASSERT_TRUE(frame.cursor);
    EXPECT_EQ(*frame.cursor, (FrameCursor{c.column, c.row, true}));
  }
  machine->video.cursor_shown = 0;
  EXPECT_FALSE(frame_in({80, 26}).cursor) << "hidden while no line input shows it";
  machine->video.cursor_shown = 1;
  // The mode is still graphics640 from the last case. In 24 rows the status takes row 23, and two
  // blank rows above the cursor's are left out, so its row moves from 24 to 22.
  machine->video.cursor_row = 25;
  ASSERT_TRUE(frame_in({80, 24}).cursor) << "row 25 shows in 24 rows, its row kept";
  EXPECT_EQ(frame_in({80, 24}).cursor->row, 22);
}

}  // namespace
}  // namespace pq

namespace pq {
namespace {

// The video state lives in memory the programs write: whatever it holds, a frame stays inside
// its cells and a cursor outside the grid shows nowhere (the sanitizer build sees any cell
// written past the end).
TEST(TerminalFrameHostile, AnyModeAndCursorGiveAFrameInsideTheTerminal) {
  std::unique_ptr<MachineState> machine = make_private_machine();
  VideoState& video = machine->video;
  const uint8_t modes[] = {0, 1, 2, 3, 4, 200, 255};
  // The values lie on both sides of the limits: 0 is before the first place, 25 and 26 are about
  // the last row, 41 is past a screen of 40 columns, and 80 and 81 are about the last column of
  // 80.
  const uint8_t places[] = {0, 1, 24, 25, 26, 41, 80, 81, 255};
  const TerminalSize terminals[] = {{1, 1}, {80, 24}, {80, 25}, {160, 51}, {320, 51}, {30, 60}};
  for (uint8_t mode : modes) {
    for (uint8_t row : places) {
      for (uint8_t column : places) {
        // Copies the raw byte in, as a program writing to this memory could, whether or not it is
        // a mode that exists.
        std::memcpy(&video.mode, &mode, 1);
        // The cursor stays switched on throughout, so that each place is really put to the test.
        video.cursor_shown = 1;
        video.cursor_row = row;
        video.cursor_column = column;
        // 7 modes, 9 rows, 9 columns and 6 terminals make 3402 rounds, each with every view that
        // is said to fit.
        for (const TerminalSize terminal : terminals) {
          for (TerminalView view : views_that_fit(video.mode, terminal)) {
            TerminalPicture picture;
            render_picture(video, video.mode, view, terminal, picture);
            // Cells are found by row and column in one flat vector, so its length must match the
            // size exactly, or a lookup near the end would leave it.
            ASSERT_EQ(picture.cells.size(), static_cast<size_t>(picture.size.columns) * picture.size.rows);
            const TerminalFrame frame = compose_frame(video, picture, terminal, "status");
            ASSERT_EQ(frame.cells.size(), static_cast<size_t>(terminal.columns) * terminal.rows);
            // No cursor is a valid answer here, as for a place outside the grid; one that is given
            // must lie within the terminal.
            if (frame.cursor) {
              EXPECT_LT(frame.cursor->column, terminal.columns);
              EXPECT_LT(frame.cursor->row, terminal.rows);
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pq
