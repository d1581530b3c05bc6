// The menu PQMENU run in-process: its whole screen, its key loop and its dispatch.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "menu/menu_program.h"
#include "tests/support/program_with_keys.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

std::string code(int c) { return std::string(1, static_cast<char>(c)); }
std::string times(int count, int c) { return std::string(static_cast<size_t>(count), static_cast<char>(c)); }
std::string spaces(int count) { return times(count, ' '); }

constexpr int kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188;
constexpr int kHorizontal = 205, kVertical = 186;

std::string frame_row(const std::string& inside) { return code(kVertical) + inside + code(kVertical); }

// A row of the choice box: columns 25 to 57, blanks around it.
std::string box_row(const std::string& left, const std::string& middle, const std::string& right) {
  return spaces(24) + left + middle + right + spaces(23);
}
std::string box_text(const std::string& middle) { return box_row(code(kVertical), middle, code(kVertical)); }

// The menu's screen as the user sees it while it waits for a choice.
std::vector<std::string> menu_screen() {
  return {
      code(kTopLeft) + times(78, kHorizontal) + code(kTopRight),
      frame_row(spaces(78)),
      frame_row(spaces(21) + "The Pixelquilter Development System." + spaces(21)),
      frame_row(spaces(20) + "^------------------------------------^" + spaces(20)),
      frame_row(spaces(78)),
      frame_row(spaces(26) + "By, Mr. Arlo J. Penhallow." + spaces(26)),
      frame_row(spaces(78)),
      code(kBottomLeft) + times(78, kHorizontal) + code(kBottomRight),
      spaces(80),
      box_row(code(kTopLeft), times(31, kHorizontal), code(kTopRight)),
      box_text(spaces(31)),
      box_text("    Pick the program to run    "),
      box_text("   ^-----------------------^   "),
      box_text(spaces(31)),
      box_text("    1  =  Poster Displayer     "),
      box_text("    2  =  Print a Poster       "),
      box_text("    3  =  Poster Editor        "),
      box_text("    4  =  Exit to Dos          "),
      box_text(spaces(31)),
      box_text("    Enter your selection :     "),
      box_text(spaces(31)),
      box_row(code(kBottomLeft), times(31, kHorizontal), code(kBottomRight)),
      spaces(80),
      spaces(80),
      spaces(80),
  };
}

void put_at(std::vector<std::string>& screen, int row, int column, const std::string& text) {
  screen[static_cast<size_t>(row - 1)].replace(static_cast<size_t>(column - 1), text.size(), text);
}

// *Break* as the console ends a program with it from row 23: a line end, the text in row 24,
// and the two line ends after it scroll rows 1 to 24 up by two.
std::vector<std::string> broken_off(std::vector<std::string> screen) {
  put_at(screen, 24, 1, "*Break*");
  screen.erase(screen.begin(), screen.begin() + 2);
  screen.insert(screen.begin() + 22, 2, spaces(80));
  return screen;
}

class MenuTest : public ProgramFixture {
 protected:
  // Runs the menu with the keys; gives its exit status, or -1 when it was still waiting for a key
  // after the last.
  int run_menu(std::vector<Keystroke> keys) {
    return run_with_keys(con, menu::make_menu, std::move(keys)).value_or(-1);
  }

  void expect_screen(const std::vector<std::string>& expected) {
    EXPECT_EQ(describe_differences(screen_rows(*machine), expected), "");
  }

  CurrentTempFolder folder;
};

TEST_F(MenuTest, DrawsTheTitleFrameAndTheChoiceBoxInModeTwoAndWaits) {
  EXPECT_EQ(run_menu({}), -1);
  EXPECT_EQ(machine->video.mode, VideoMode::graphics640);
  expect_screen(menu_screen());
  EXPECT_EQ(con.cursor_row(), 23);
  EXPECT_EQ(con.cursor_column(), 1);
  EXPECT_FALSE(machine->video.cursor_shown);
}

struct StartMode {
  const char* name;
  VideoMode mode;
};

void PrintTo(const StartMode& m, std::ostream* os) { *os << m.name; }

class MenuStartModeTest : public MenuTest, public ::testing::WithParamInterface<StartMode> {};

// The editor leaves the screen in mode 1 and the displayer in mode 2 or text; the menu looks the
// same whichever started it.
TEST_P(MenuStartModeTest, TheScreenIsTheSameWhateverModeTheMenuStartsIn) {
  machine->video.mode = GetParam().mode;
  std::memset(machine->video.pixels, 1, sizeof machine->video.pixels);
  std::memset(machine->video.cells, 'x', sizeof machine->video.cells);
  con.open_console();
  EXPECT_EQ(run_menu({}), -1);
  expect_screen(menu_screen());
}

INSTANTIATE_TEST_SUITE_P(Modes, MenuStartModeTest,
                         ::testing::Values(StartMode{"Text80", VideoMode::text80}, StartMode{"Text40", VideoMode::text40},
                                           StartMode{"ModeOne", VideoMode::graphics320},
                                           StartMode{"ModeTwo", VideoMode::graphics640}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MenuTest, KeysOtherThanTheFourDigitsAreDroppedWithoutAMarkOrASound) {
  EXPECT_EQ(run_menu({key('5'), key('a'), kUpArrow, key('0'), key('\r'), key(' '), Keystroke{3, 46}}), -1);
  expect_screen(menu_screen());
  EXPECT_EQ(machine->speaker.beeps, 0u);
  EXPECT_EQ(machine->speaker.refusals, 0u);
  EXPECT_TRUE(loaded.empty());
}

constexpr Keystroke kEnter{13, 28};
constexpr Keystroke kCtrlC{3, 46};

struct MissingProgramCase {
  const char* name;
  char choice;
  const char* message;
  int typing_column;  // right behind the message
};

void PrintTo(const MissingProgramCase& c, std::ostream* os) { *os << c.choice; }

class MenuMissingProgramTest : public MenuTest, public ::testing::WithParamInterface<MissingProgramCase> {
 protected:
  // The menu with the digit echoed, the message at row 23, column 30 and the typing after it.
  std::vector<std::string> message_screen(const std::string& typed) const {
    const MissingProgramCase& c = GetParam();
    std::vector<std::string> expected = menu_screen();
    put_at(expected, 20, 53, std::string(1, c.choice));
    put_at(expected, 23, 30, c.message);
    put_at(expected, 23, c.typing_column, typed);
    return expected;
  }
};

// Whatever went wrong with the start (here the file is missing), the message names the program
// and the menu waits for a line typed right behind it.
TEST_P(MenuMissingProgramTest, NamesTheProgramAndWaitsForALineBehindTheMessage) {
  const MissingProgramCase& c = GetParam();
  EXPECT_EQ(run_menu({key('5'), key('a'), kUpArrow, key(c.choice), key('o'), key('k')}), -1);
  expect_screen(message_screen("ok"));
  EXPECT_EQ(machine->video.mode, VideoMode::graphics640);
  EXPECT_EQ(con.cursor_row(), 23);
  EXPECT_EQ(con.cursor_column(), c.typing_column + 2);
  EXPECT_TRUE(loaded.empty());
}

// Enter starts the menu over, whole, with its recovery installed again: the same failure is
// recovered from the second time as the first.
TEST_P(MenuMissingProgramTest, EnterStartsTheMenuOverWithItsRecoveryInPlace) {
  const MissingProgramCase& c = GetParam();
  EXPECT_EQ(run_menu({key(c.choice), key('x'), kEnter}), -1);
  expect_screen(menu_screen());
  EXPECT_EQ(con.error_number(), 0) << "no trace of the handled error";
  EXPECT_EQ(run_menu({key(c.choice), key(c.choice), kEnter, key(c.choice)}), -1);
  expect_screen(message_screen(""));
}

// Ctrl+C at the wait is no error: the menu ends with *Break*, the screen kept in mode 2.
TEST_P(MenuMissingProgramTest, CtrlCAtTheWaitEndsTheMenu) {
  EXPECT_EQ(run_menu({key(GetParam().choice), kCtrlC}), kAbnormalEndStatus);
  expect_screen(broken_off(message_screen("")));
  EXPECT_EQ(machine->video.mode, VideoMode::graphics640);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, MenuMissingProgramTest,
    ::testing::Values(MissingProgramCase{"Displayer", '1', "Poster Displayer Not Found.", 57},
                      MissingProgramCase{"Editor", '3', "Poster Editor Not Found.", 54}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Every reason a start can fail gives the same message, since only the failing line counts: a
// file the host cannot start ("Out of memory") as well as a missing one.
TEST_F(MenuTest, AProgramThatCannotBeStartedIsNotFoundAsWell) {
  write_host_file("PQSHOW.EXE", "not a program");
  EXPECT_EQ(run_menu({key('1')}), -1);
  EXPECT_EQ(con.error_number(), kOutOfMemory);
  EXPECT_EQ(trimmed_row(23).substr(29), "Poster Displayer Not Found.");
}

struct StartCase {
  char choice;
  const char* file;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.choice; }

class MenuStartTest : public MenuTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(MenuStartTest, StartsTheChosenProgramFromTheCurrentFolder) {
  write_startable_file("PQSHOW.EXE");
  write_startable_file("PQEDIT.EXE");
  con.set_program_loader([this](const ProgramImage& image) {
    loaded.push_back(image);
    throw Stop{};
  });
  // The files are closed first of all in the shutdown, while the menu's screen still stands.
  std::string echo_row;
  con.set_file_closer([this, &echo_row] {
    ++files_closed;
    echo_row = row(20);
  });
  EXPECT_THROW(run_menu({key('x'), key(GetParam().choice)}), Stop);
  EXPECT_EQ(echo_row.substr(24, 33), code(kVertical) + "    Enter your selection : " + GetParam().choice + "   " + code(kVertical));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(fs::path(loaded[0].path), folder.path() / GetParam().file);
  // The menu was shut down first: back in its start mode.
  EXPECT_EQ(machine->video.mode, VideoMode::text80);
  EXPECT_EQ(files_closed, 1);
}

INSTANTIATE_TEST_SUITE_P(Choices, MenuStartTest,
                         ::testing::Values(StartCase{'1', "PQSHOW.EXE"}, StartCase{'3', "PQEDIT.EXE"}),
                         [](const auto& param_info) { return std::string(1, param_info.param.choice); });

TEST_F(MenuTest, FourReturnsToDosOnAClearedScreenInTheStartMode) {
  machine->video.mode = VideoMode::text40;
  con.open_console();
  EXPECT_EQ(run_menu({key('4')}), kNormalEndStatus);
  EXPECT_EQ(machine->video.mode, VideoMode::text40);
  for (int r = 1; r <= kTextRows; ++r) EXPECT_EQ(trimmed_row(r), "") << "row " << r;
  EXPECT_EQ(files_closed, 1);
}

// The name is read right after the colon of "Poster Name :" (columns 35 to 47).
TEST_F(MenuTest, TwoAsksForThePosterNameBelowTheBox) {
  EXPECT_EQ(run_menu({key('2'), key('C'), key('A'), key('T')}), -1);
  std::vector<std::string> expected = menu_screen();
  put_at(expected, 20, 53, "2");
  put_at(expected, 23, 35, "Poster Name :CAT");
  expect_screen(expected);
  EXPECT_EQ(con.cursor_column(), 51);
}

TEST_F(MenuTest, CtrlCAtThePosterNameEndsTheMenu) {
  EXPECT_EQ(run_menu({key('2'), key('C'), kCtrlC}), kAbnormalEndStatus);
  std::vector<std::string> expected = menu_screen();
  put_at(expected, 20, 53, "2");
  put_at(expected, 23, 35, "Poster Name :C");
  expect_screen(broken_off(expected));
}

}  // namespace
}  // namespace pq::test
