// Printed items: the fit rule, the item ends, print zones, tabbing and numbers.
#include <string>

#include "screen_fixture.h"

namespace pq {
namespace {

using TextOutput = ScreenTest;

// The test starts each text on row 5, at the given column.
struct FitCase {
  const char* name;
  int column;
  int length;
  int first_row, first_column;  // where the text's first character lands
  int end_row, end_column;      // the cursor afterwards
};

// A text moves down only if the next row can help. At column 60, 21 columns are left, so 30
// characters start on row 6 and end with the cursor at 31. A text of 100 fits no row, so from
// column 1 it stays and wraps: 80 on row 5, 20 on row 6, cursor at 21. Filling column 80 puts the
// cursor at column 1 of the next row at once.
TEST_F(TextOutput, TextThatDoesNotFitStartsOnTheNextRow) {
  const FitCase cases[] = {
      {"30 characters at column 60", 60, 30, 6, 1, 6, 31},
      {"30 characters at column 51 end in column 80", 51, 30, 5, 51, 6, 1},
      {"100 characters from column 1 wrap", 1, 100, 5, 1, 6, 21},
      {"1 character in the last column", 80, 1, 5, 80, 6, 1},
      {"2 characters in the last column", 80, 2, 6, 1, 6, 3},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.clear_screen();
    screen_.move_cursor(5, c.column);
    screen_.print_text(repeat_char(c.length, '#'), ItemEnd::stay);
    EXPECT_EQ(video().cells[c.first_row - 1][c.first_column - 1], '#');
    // A text that moved on must leave no part of itself behind on row 5.
    if (c.first_row != 5) {
      EXPECT_EQ(row_text(5), blank_row());
    }
    expect_cursor(c.end_row, c.end_column);
  }
}

// A monitor hears of a printed item once it is written whole, however many characters, rows
// and scrolls it took, in a text mode and a graphics mode alike; a monitor asleep is woken.
TEST_F(TextOutput, AnItemRingsTheMonitorOnceWhenWrittenWhole) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    screen_.set_screen_mode(mode);
    // Starting this low makes the item run over the bottom: in 40 columns, 100 characters need
    // rows of 40, 40 and 20, and only rows 24 and 25 remain.
    screen_.move_cursor(24, 1);
    machine().monitor_sleeping.store(1);
    // Read after the mode change and the move, since a cursor move outside an item rings too and
    // would spoil the count.
    const uint32_t before = video().generation.load();
    screen_.print_text(repeat_char(100, '#'), ItemEnd::line_end);
    EXPECT_EQ(video().generation.load() - before, 1u);
    EXPECT_EQ(machine().monitor_sleeping.load(), 0u) << "the sleeping monitor is woken";
    screen_.move_cursor(3, 3);
    EXPECT_EQ(video().generation.load() - before, 2u) << "outside an item each step rings";
  }
}

// An empty text takes no columns, so only its item end can move the cursor.
TEST_F(TextOutput, EmptyText) {
  screen_.move_cursor(3, 10);
  screen_.print_text("", ItemEnd::stay);
  expect_cursor(3, 10);
  screen_.print_text("", ItemEnd::line_end);
  expect_cursor(4, 1);
}

// Thirty characters from column 51 fill the row through column 80, which already takes the cursor
// to row 2. The line end then moves on from there, to row 3.
TEST_F(TextOutput, LineEndAfterAFullRowLeavesAnEmptyRow) {
  screen_.move_cursor(1, 51);
  screen_.print_text(repeat_char(30, '='), ItemEnd::line_end);
  expect_cursor(3, 1);
  EXPECT_EQ(row_text(2), blank_row());
}

struct ZoneCase {
  const char* name;
  int width;
  int column;
  int expected_row, expected_column;  // starting on row 2
};

// Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. A zone that would not fit whole is
// not used: after 57 the next would span 71 to 84, past column 80, so the line ends. In 40 columns
// the zone at 29 would reach 42, so 15 is the last start.
TEST_F(TextOutput, NextZone) {
  const ZoneCase cases[] = {
      {"from column 1", 80, 1, 2, 15},
      {"from column 2", 80, 2, 2, 15},
      {"from column 15", 80, 15, 2, 29},
      {"from column 43", 80, 43, 2, 57},
      {"from column 56", 80, 56, 2, 57},
      {"from column 57 the line ends", 80, 57, 3, 1},
      {"from column 70 the line ends", 80, 70, 3, 1},
      {"from column 80 the line ends", 80, 80, 3, 1},
      {"40 columns from 1", 40, 1, 2, 15},
      {"40 columns from 14", 40, 14, 2, 15},
      {"40 columns from 15 the line ends", 40, 15, 3, 1},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.set_text_width(c.width);
    screen_.move_cursor(2, c.column);
    screen_.print_text("", ItemEnd::next_zone);
    expect_cursor(c.expected_row, c.expected_column);
  }
}

// Each number takes three columns, its sign place and trailing blank included, and 11 more
// complete the zone of 14. The minus sign stands where a positive number has its blank.
TEST_F(TextOutput, NextZoneAfterANumberFromColumn1) {
  screen_.print_number(5, ItemEnd::next_zone);
  expect_cursor(1, 15);
  screen_.print_number(-7, ItemEnd::next_zone);
  expect_cursor(1, 29);
  EXPECT_EQ(row_text(1).substr(0, 28), " 5 " + std::string(11, ' ') + "-7 " + std::string(11, ' '));
}

struct TabCase {
  const char* name;
  int from_column;
  int target;
  int expected_row, expected_column;  // starting on row 2
  int blanks;                         // written on the row where the cursor ends
};

// Targets below 1 become 1, and those beyond the width wrap round: 106 - 80 = 26. If the cursor is
// already past the target, the line ends and the tab counts from column 1 of the next row, so 26
// from column 30 writes 25 blanks on row 3.
TEST_F(TextOutput, TabToColumn) {
  const TabCase cases[] = {
      {"26 from column 1", 1, 26, 2, 26, 25},
      {"26 from column 30 ends the line", 30, 26, 3, 26, 25},
      {"to the cursor's own column", 26, 26, 2, 26, 0},
      {"column 0 counts as 1", 5, 0, 3, 1, 0},
      {"a negative column counts as 1", 1, -40, 2, 1, 0},
      {"column 106 is column 26 of 80", 1, 106, 2, 26, 25},
      {"column 80", 1, 80, 2, 80, 79},
  };
  for (const TabCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.clear_screen();
    // Both rows are filled with x so that blanks the tab writes can be told from cells it merely
    // skips.
    for (int row = 2; row <= 3; ++row) {
      screen_.move_cursor(row, 1);
      write(std::string(80, 'x'));
    }
    screen_.move_cursor(2, c.from_column);
    screen_.tab_to_column(c.target);
    expect_cursor(c.expected_row, c.expected_column);
    // On the starting row the blanks begin at the cursor; after a line end they begin at column 1.
    int first_blank = c.expected_row == 2 ? c.from_column : 1;
    std::string row = row_text(c.expected_row);
    EXPECT_EQ(row.substr(static_cast<size_t>(first_blank - 1), static_cast<size_t>(c.blanks)),
              std::string(static_cast<size_t>(c.blanks), ' '));
    // This is the target column itself, which the tab must leave unwritten. For column 80 it is
    // index 79, the last of the row.
    EXPECT_EQ(row[static_cast<size_t>(first_blank - 1 + c.blanks)], 'x');
  }
}

// Each number brings a blank or minus sign before it and a blank after it. A fraction drops its
// leading zero, and 12345678 is rounded to seven digits. The four take 26 columns; the 27th
// compared is an untouched cell.
TEST_F(TextOutput, PrintNumberWritesTheNumberText) {
  screen_.print_number(0, ItemEnd::stay);
  screen_.print_number(132, ItemEnd::stay);
  screen_.print_number(0.5f, ItemEnd::stay);
  screen_.print_number(12345678.0, ItemEnd::stay);
  EXPECT_EQ(row_text(1).substr(0, 27), " 0  132  .5  1.234568E+07  ");
}

// Without its trailing blank the number would just fit in columns 76 to 80.
TEST_F(TextOutput, NumberFitRuleMeasuresTheTrailingBlank) {
  screen_.move_cursor(1, 76);
  screen_.print_number(1234, ItemEnd::stay);  // " 1234 " needs 6 columns, 5 are left
  EXPECT_EQ(row_text(1), blank_row());
  expect_cursor(2, 7);
}

// 32768 and -32769 lie one step outside the 16-bit range. The check comes before any output, so
// even the line end is not carried out and the next number starts from the same place.
TEST_F(TextOutput, IntegerOutsideSixteenBitsIsOverflowAndWritesNothing) {
  screen_.move_cursor(4, 4);
  for (int number : {32768, -32769, 100000}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(error_of([&] { screen_.print_number(number, ItemEnd::line_end); }), kOverflow);
    EXPECT_EQ(row_text(4), blank_row());
    expect_cursor(4, 4);
  }
}

// 1e39 is an ordinary double but exceeds the largest single, about 3.4E+38.
TEST_F(TextOutput, RealOutsideSinglePrecisionIsOverflowAndWritesNothing) {
  screen_.move_cursor(4, 4);
  EXPECT_EQ(error_of([&] { screen_.print_number(1e39, ItemEnd::line_end); }), kOverflow);
  EXPECT_EQ(row_text(4), blank_row());
  expect_cursor(4, 4);
}

}  // namespace
}  // namespace pq
