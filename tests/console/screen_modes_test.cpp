// Program start and end, display modes, the key line and the cursor's placement.
#include <cstring>
#include <functional>

#include "machine/speaker.h"
#include "screen_fixture.h"

namespace pq {
namespace {

using ScreenModes = ScreenTest;

// Neither fill value is the one a clear leaves ('x' against a space, 1 against 0), so a single
// cell or pixel that a clear misses shows up in screen_is_clear. The memory is written directly,
// past Screen, so the cursor and the generation counter stay as they were.
void paint_everything(VideoState& video) {
  std::memset(video.cells, 'x', sizeof video.cells);
  std::memset(video.pixels, 1, sizeof video.pixels);
}

// Scans both arrays whole, whatever the mode. A clear cell holds a space, not 0, and a graphics
// mode must leave the cells blank as well as the pixels dark.
bool screen_is_clear(const VideoState& video) {
  for (const auto& row : video.cells) {
    for (uint8_t cell : row) {
      if (cell != ' ') return false;
    }
  }
  for (const auto& line : video.pixels) {
    for (uint8_t pixel : line) {
      if (pixel != 0) return false;
    }
  }
  return true;
}

// The fixture has already opened screen_ on this machine, so each case dirties the video state by
// hand and opens a second Screen on it. Only the column count of the mode it finds survives:
// graphics320 has 40 columns and becomes text40.
TEST_F(ScreenModes, OpenConsoleStartsInTheTextModeOfTheAdaptersWidth) {
  const struct {
    VideoMode adapter;
    VideoMode expected;
  } cases[] = {
      {VideoMode::text40, VideoMode::text40},
      {VideoMode::text80, VideoMode::text80},
      {VideoMode::graphics320, VideoMode::text40},
      {VideoMode::graphics640, VideoMode::text80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.adapter));
    video().mode = c.adapter;
    paint_everything(video());
    // These three values differ from the ones expected after opening, so the checks prove a reset
    // rather than a lucky start.
    video().cursor_row = 7;
    video().key_line_shown = 1;
    video().cursor_shown = 1;
    Screen screen(machine());
    screen.open_console();
    EXPECT_EQ(video().mode, c.expected);
    EXPECT_TRUE(screen_is_clear(video()));
    EXPECT_EQ(video().key_line_shown, 0);
    EXPECT_EQ(video().cursor_shown, 0);
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), 1);

    // The end goes back to the start mode and shows the cursor again.
    screen.set_screen_mode(1);
    screen.close_console(false);
    EXPECT_EQ(video().mode, c.expected);
    EXPECT_EQ(video().cursor_shown, 1);
  }
}

// Keeping the picture spares only the mode and the pixels. The tone is silenced and the cursor
// shown again all the same. The pixel reads 3 because that is the foreground of mode 1.
TEST_F(ScreenModes, CloseConsoleKeepingTheScreenLeavesThePicture) {
  screen_.set_screen_mode(1);
  screen_.set_pixel(10, 10);
  start_tone(machine(), ToneKind::beep);
  screen_.close_console(true);
  EXPECT_EQ(video().mode, VideoMode::graphics320);
  EXPECT_EQ(video().pixels[10][10], 3);
  EXPECT_EQ(machine().speaker.kind, ToneKind::silent);
  EXPECT_EQ(video().cursor_shown, 1);
}

// Passing false restores the start mode, but here the screen never left it. With no mode change
// there is no clear, and the text survives.
TEST_F(ScreenModes, CloseConsoleInTheStartModeKeepsTheText) {
  write("last words");
  screen_.close_console(false);
  EXPECT_EQ(row_text(1).substr(0, 10), "last words");
}

// The second call asks for the mode already set and must do nothing: the pixel, the drawn letter
// and the cursor all stay. The cursor is at column 4 because the A went into column 3.
TEST_F(ScreenModes, SetScreenModeTwiceClearsOnlyTheFirstTime) {
  write("text");
  screen_.set_screen_mode(1);
  EXPECT_TRUE(screen_is_clear(video()));
  EXPECT_EQ(screen_.text_width(), 40);
  screen_.set_pixel(100, 100);
  screen_.move_cursor(3, 3);
  write("A");
  screen_.set_screen_mode(1);
  EXPECT_EQ(screen_.pixel_at(100, 100), 3);
  // The right side is 64 dark pixels, so one lit pixel of the letter is enough to pass.
  EXPECT_NE(cell_pixels(3, 3), decltype(cell_pixels(3, 3)){});
  expect_cursor(3, 4);
}

// Mode 0 names no width of its own, so it takes the column count of the graphics mode it leaves:
// 40 from mode 1, 80 from mode 2.
TEST_F(ScreenModes, ModeZeroIsTextOfTheCurrentWidth) {
  const struct {
    int graphics_mode;
    VideoMode expected;
  } cases[] = {{1, VideoMode::text40}, {2, VideoMode::text80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graphics_mode);
    screen_.set_screen_mode(c.graphics_mode);
    screen_.set_screen_mode(0);
    EXPECT_EQ(video().mode, c.expected);
  }
}

// The width chooses between two text modes or two graphics modes and never crosses from one kind
// to the other. The last two cases ask for the width already in force, so the painted picture and
// cursor row 5 must survive; a real change clears and puts the cursor on row 1.
TEST_F(ScreenModes, SetTextWidthSwapsTheModeOfTheSameKind) {
  const struct {
    VideoMode from;
    int columns;
    VideoMode expected;
    bool cleared;
  } cases[] = {
      {VideoMode::text80, 40, VideoMode::text40, true},
      {VideoMode::text40, 80, VideoMode::text80, true},
      {VideoMode::graphics320, 80, VideoMode::graphics640, true},
      {VideoMode::graphics640, 40, VideoMode::graphics320, true},
      {VideoMode::graphics640, 80, VideoMode::graphics640, false},
      {VideoMode::text80, 80, VideoMode::text80, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.from));
    video().mode = c.from;
    paint_everything(video());
    video().cursor_row = 5;
    screen_.set_text_width(c.columns);
    EXPECT_EQ(video().mode, c.expected);
    EXPECT_EQ(screen_is_clear(video()), c.cleared);
    EXPECT_EQ(screen_.cursor_row(), c.cleared ? 1 : 5);
  }
}

// Mode 2 has 80 columns, so 81 is the first column refused. Row 257 is 0x101: a range check made
// after narrowing to a byte would see row 1 and accept it. "keep" fills columns 3 to 6, which is
// why the cursor must still be at 7 after each refusal.
TEST_F(ScreenModes, BadArgumentsAreErrorFiveAndChangeNothing) {
  screen_.set_screen_mode(2);
  screen_.move_cursor(3, 3);
  write("keep");
  const struct {
    const char* name;
    std::function<void()> operation;
  } cases[] = {
      {"mode 3", [this] { screen_.set_screen_mode(3); }},
      {"mode -1", [this] { screen_.set_screen_mode(-1); }},
      {"width 60", [this] { screen_.set_text_width(60); }},
      {"width 0", [this] { screen_.set_text_width(0); }},
      {"row 26", [this] { screen_.move_cursor(26, 1); }},
      {"row 0", [this] { screen_.move_cursor(0, 1); }},
      {"column 0", [this] { screen_.move_cursor(1, 0); }},
      {"column 81", [this] { screen_.move_cursor(1, 81); }},
      {"row 257 (1 in its low byte)", [this] { screen_.move_cursor(257, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An unchanged generation shows that a refused call tells the monitors nothing.
    uint32_t generation = video().generation.load();
    EXPECT_EQ(error_of(c.operation), kIllegalFunctionCall);
    EXPECT_EQ(video().mode, VideoMode::graphics640);
    expect_cursor(3, 7);
    EXPECT_EQ(video().generation.load(), generation);
  }
}

// The column limit is the current width. The row limit is 25, or 24 while the key line is shown,
// since that line occupies row 25.
TEST_F(ScreenModes, MoveCursorLimitsFollowTheWidthAndTheKeyLine) {
  const struct {
    int width;
    bool key_line;
    int row, column;
    bool accepted;
  } cases[] = {
      {80, false, 25, 1, true},   {80, false, 1, 80, true}, {80, false, 25, 80, true},
      {40, false, 1, 41, false},  {40, false, 1, 40, true}, {80, true, 25, 1, false},
      {80, true, 24, 80, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " columns, row " << c.row << ", column "
                                    << c.column << (c.key_line ? ", key line shown" : ""));
    screen_.set_text_width(c.width);
    video().key_line_shown = c.key_line;
    // Row 2, column 2 is valid in every case and is no case's target, so a refused move can be
    // told from one that moved the cursor.
    screen_.move_cursor(2, 2);
    int error = error_of([&] { screen_.move_cursor(c.row, c.column); });
    EXPECT_EQ(error, c.accepted ? 0 : kIllegalFunctionCall);
    if (c.accepted) {
      expect_cursor(c.row, c.column);
    } else {
      expect_cursor(2, 2);
    }
  }
}

// Row 25 is written while the key line is off, because move_cursor refuses that row once it is
// shown. Setting the flag by hand then turns the text into the key line.
TEST_F(ScreenModes, KeyLine) {
  screen_.move_cursor(25, 1);
  write("F1 labels");
  video().key_line_shown = 1;
  screen_.clear_screen();  // rewrites the key line on row 25
  EXPECT_EQ(row_text(25).substr(0, 9), "F1 labels");
  screen_.hide_key_line();
  EXPECT_EQ(row_text(25), blank_row());
  EXPECT_EQ(video().key_line_shown, 0);
  screen_.move_cursor(25, 1);
  write("row 25");
  screen_.hide_key_line();  // already off: nothing happens
  EXPECT_EQ(row_text(25).substr(0, 6), "row 25");
}

// With the key line off, row 25 belongs to the picture and must be cleared too, so the letter goes
// into the last cell of the 40-column screen.
TEST_F(ScreenModes, ClearScreenKeepsTheModeAndBlanksEveryRow) {
  screen_.set_screen_mode(1);
  screen_.move_cursor(25, 40);
  write("A");
  screen_.set_pixel(0, 0);
  screen_.clear_screen();
  EXPECT_EQ(video().mode, VideoMode::graphics320);
  EXPECT_TRUE(screen_is_clear(video()));
  expect_cursor(1, 1);
}

}  // namespace
}  // namespace pq
