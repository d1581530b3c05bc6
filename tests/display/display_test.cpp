// The displayer PQSHOW run in-process, for what the end-to-end cases cannot hold: posters too
// large to keep as fixtures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_program.h"
#include "tests/support/program_with_keys.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

namespace pq::test {
namespace {

class DisplayTest : public ProgramFixture {
 protected:
  // Runs the displayer with the keys; gives its exit status, or -1 when it was still waiting for
  // a key after the last.
  int run_display(std::vector<Keystroke> keys) {
    return run_with_keys(con, display::make_display, std::move(keys)).value_or(-1);
  }

  // The name, Enter and the direction key.
  static std::vector<Keystroke> show(const std::string& name, char direction) {
    std::vector<Keystroke> keys;
    for (char c : name) keys.push_back(key(c));
    keys.push_back(key('\r'));
    keys.push_back(key(direction));
    return keys;
  }

  bool lit(int x, int y) { return con.pixel_at(x, y) != 0; }

  CurrentTempFolder folder;
};

// Lines of one star each, more of them than a 16-bit row number holds.
std::string lines_of_stars(int count) {
  std::string text;
  text.reserve(static_cast<size_t>(count) * 3);
  for (int i = 0; i < count; ++i) text += "*\r\n";
  return text;
}

struct Direction {
  const char* name;
  char key;
  int x_of_last_row, y_of_last_row;  // where the last visible row's star lands
};

void PrintTo(const Direction& d, std::ostream* os) { *os << d.name; }

class LargePosterTest : public DisplayTest, public ::testing::WithParamInterface<Direction> {};

// A row beyond 32767 lies far off the screen: the file is read to its end and the picture waits
// for the space bar, with no error report written over it.
TEST_P(LargePosterTest, IsReadToItsEndWithoutAnOverflow) {
  write_host_file("BIG.PIC", lines_of_stars(40000));
  EXPECT_EQ(run_display(show("BIG", GetParam().key)), -1);
  EXPECT_EQ(machine->video.mode, VideoMode::graphics320);
  EXPECT_TRUE(con.at_end_of_file(1));
  EXPECT_TRUE(lit(1, 1));
  EXPECT_TRUE(lit(GetParam().x_of_last_row, GetParam().y_of_last_row));
  EXPECT_EQ(con.cursor_row(), 1);
  EXPECT_EQ(con.cursor_column(), 1);
}

INSTANTIATE_TEST_SUITE_P(Directions, LargePosterTest,
                         ::testing::Values(Direction{"Vertical", '1', 1, 199},
                                           Direction{"Horizontal", '2', 319, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace pq::test
