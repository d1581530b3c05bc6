/*
 * Pins down which views of a video mode fit a terminal, how the shown view changes when the user
 * steps on or a choice stops fitting, and what size and name a view has. One order carries the
 * expectations: views_that_fit puts the default first, next_view steps through that list and wraps
 * round, and view_to_show falls back to its head. Two of the tests loop over tables, so covering
 * another mode or size means adding a row.
 */
#include "monitor/terminal/terminal_views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pq {
namespace {

using V = TerminalView;

std::string where(VideoMode mode, TerminalSize terminal) {
  return "mode " + std::to_string(static_cast<int>(mode)) + " in " + std::to_string(terminal.columns) + " x " +
         std::to_string(terminal.rows);
}

TEST(TerminalViews, EachTerminalSizeHasTheViewsThatFitTheFirstShownFirst) {
  struct Case {
    VideoMode mode;
    TerminalSize terminal;
    std::vector<V> views;
  };
  // Neighbouring rows straddle the limits: for graphics320, 159 columns lose the exact view that
  // 160 still get, and 79 lose the wide one. A height of 24 is enough for a 25-row picture, while
  // 23 leaves just clipped. The vectors compare in order, so two swapped views fail the row.
  const Case cases[] = {
      // Graphics: every pixel where there is room, else the grid across all 80 columns.
      {VideoMode::graphics320, {160, 51}, {V::exact, V::wide, V::grid}},
      {VideoMode::graphics320, {160, 50}, {V::exact, V::wide, V::grid}},
      {VideoMode::graphics320, {159, 60}, {V::wide, V::grid}},
      {VideoMode::graphics320, {80, 25}, {V::wide, V::grid}},
      {VideoMode::graphics320, {80, 24}, {V::wide, V::grid}},
      {VideoMode::graphics320, {79, 24}, {V::grid}},
      {VideoMode::graphics320, {40, 24}, {V::grid}},
      {VideoMode::graphics320, {80, 23}, {V::clipped}},
      {VideoMode::graphics320, {39, 30}, {V::clipped}},
      {VideoMode::graphics640, {320, 51}, {V::exact, V::grid}},
      {VideoMode::graphics640, {160, 51}, {V::grid}},
      {VideoMode::graphics640, {80, 24}, {V::grid}},
      {VideoMode::graphics640, {79, 25}, {V::clipped}},
      // Text: its characters first; the 40-column screen widened where there is room.
      {VideoMode::text80, {80, 24}, {V::grid}},
      {VideoMode::text80, {320, 51}, {V::grid, V::exact}},
      {VideoMode::text40, {80, 25}, {V::wide, V::grid}},
      {VideoMode::text40, {160, 51}, {V::wide, V::grid, V::exact}},
      {VideoMode::text40, {40, 24}, {V::grid}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(views_that_fit(c.mode, c.terminal), c.views) << where(c.mode, c.terminal);
  }
}

TEST(TerminalViews, TheViewKeyGoesRoundTheViewsThatFitAndAChoiceThatNoLongerFitsGivesWay) {
  const TerminalSize big{160, 51};
  EXPECT_EQ(next_view(VideoMode::graphics320, big, V::exact), V::wide);
  EXPECT_EQ(next_view(VideoMode::graphics320, big, V::wide), V::grid);
  EXPECT_EQ(next_view(VideoMode::graphics320, big, V::grid), V::exact);
  EXPECT_EQ(next_view(VideoMode::graphics640, {80, 25}, V::grid), V::grid) << "nothing else fits";
  EXPECT_EQ(view_to_show(VideoMode::graphics320, big, std::nullopt), V::exact);
  EXPECT_EQ(view_to_show(VideoMode::graphics320, big, V::grid), V::grid);
  // Exact needs 160 columns; at 80 x 24 the list is wide, grid, and its head replaces the choice.
  EXPECT_EQ(view_to_show(VideoMode::graphics320, {80, 24}, V::exact), V::wide);
}

TEST(TerminalViews, SizesAndNames) {
  struct Case {
    VideoMode mode;
    V view;
    TerminalSize picture;
    TerminalSize cell;
    const char* name;
  };
  // Picture divided by cell gives the mode's character grid: 160 / 4 by 50 / 2 is 40 x 25. The
  // name follows the columns, so grid is the 40-column view in graphics320 but the 80-column view
  // in graphics640.
  const Case cases[] = {
      {VideoMode::graphics320, V::exact, {160, 50}, {4, 2}, "exact view"},
      {VideoMode::graphics640, V::exact, {320, 50}, {4, 2}, "exact view"},
      {VideoMode::text40, V::exact, {160, 50}, {4, 2}, "exact view"},
      {VideoMode::graphics320, V::wide, {80, 25}, {2, 1}, "80-column view"},
      {VideoMode::graphics320, V::grid, {40, 25}, {1, 1}, "40-column view"},
      {VideoMode::graphics640, V::grid, {80, 25}, {1, 1}, "80-column view"},
      {VideoMode::text80, V::clipped, {80, 25}, {1, 1}, "cut off"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picture_size(c.mode, c.view), c.picture) << c.name;
    EXPECT_EQ(cell_size(c.view), c.cell) << c.name;
    EXPECT_EQ(view_name(c.mode, c.view), c.name);
  }
  // One row more than the exact picture's 50.
  EXPECT_EQ(exact_terminal_size(VideoMode::graphics320), (TerminalSize{160, 51}));
  EXPECT_EQ(exact_terminal_size(VideoMode::graphics640), (TerminalSize{320, 51}));
}

}  // namespace
}  // namespace pq
