#include "monitor/terminal/terminal_layout.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace pq {
namespace {

TerminalPicture picture_of(TerminalSize size, bool last_row_blank) {
  TerminalPicture picture;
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
  const Case cases[] = {
      {{80, 26}, TerminalView::exact, false, 25},
      {{100, 60}, TerminalView::exact, false, 25},
      {{80, 25}, TerminalView::exact, true, 24},
      {{80, 25}, TerminalView::exact, false, std::nullopt},
      {{60, 20}, TerminalView::clipped, false, 19},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_row(picture_of({80, 25}, c.last_row_blank), c.terminal, c.view), c.row)
        << c.terminal.columns << " x " << c.terminal.rows;
  }
}

class TerminalFrameTest : public ::testing::Test {
 protected:
  TerminalFrame frame_in(TerminalSize terminal) {
    const TerminalView view = choose_view(machine->video.mode, terminal);
    TerminalPicture picture;
    render_picture(machine->video, view, picture);
    return compose_frame(machine->video, picture, view, terminal, "status");
  }
  std::unique_ptr<MachineState> machine = make_private_machine();
};

TEST_F(TerminalFrameTest, ThePictureIsCutToTheTerminalAndTheStatusHighlighted) {
  machine->video.mode = VideoMode::text80;
  machine->video.cells[0][59] = 'a';
  machine->video.cells[0][60] = 'b';
  TerminalFrame frame = frame_in({60, 10});
  EXPECT_EQ(frame.at(59, 0).character, U'a');
  EXPECT_EQ(frame.at(0, 9).character, U's');
  EXPECT_TRUE(frame.at(5, 9).highlighted);
  EXPECT_FALSE(frame.at(6, 9).highlighted) << "only the text is in reverse";
  EXPECT_FALSE(frame.at(0, 8).highlighted);
}

TEST_F(TerminalFrameTest, TheCursorStandsWhereItsCellBeginsInTheView) {
  struct Case {
    VideoMode mode;
    TerminalSize terminal;
    int column, row;
  };
  const Case cases[] = {
      {VideoMode::text80, {80, 26}, 4, 2},
      {VideoMode::graphics320, {160, 51}, 16, 4},
      {VideoMode::graphics320, {80, 25}, 4, 2},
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
  machine->video.cursor_row = 25;
  EXPECT_FALSE(frame_in({80, 25}).cursor) << "not on the status line that covers row 25";
}

}  // namespace
}  // namespace pq
