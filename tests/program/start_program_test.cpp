// start_program: the DOS name checks, the lookup in the current folder, the executable check,
// and what the caller keeps when a start fails or loses when it succeeds.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <ostream>
#include <filesystem>
#include <optional>
#include <string>

#include "console/control_flow.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

const std::string kElfHeader = std::string("\x7f" "ELF", 4) + std::string(60, '\0');

// The virtual disk's folder: one startable program under several spellings of a name, and the
// files that a start must refuse or not see at all.
void fill_folder() {
  write_startable_file("PQSHOW.EXE");
  write_startable_file("lower.exe");
  write_startable_file("TWIN.EXE");
  write_startable_file("twin.exe");
  write_startable_file("PQEDIT.EXE.");  // no 8+3 name: invisible
  write_startable_file("TOOLONGNAME.EXE");
  write_startable_file("NOEXT");
  write_host_file("DATA.EXE", "not a program\n", true);
  write_host_file("NOEXEC.EXE", kElfHeader, false);
  write_host_file("EMPTY.EXE", "", true);
  fs::create_directory("FOLDER.EXE");
  fs::create_directory("SUB");
  write_startable_file("SUB/INNER.EXE");
  fs::create_symlink("PQSHOW.EXE", "LINKED.EXE");
  fs::create_symlink("MISSING.EXE", "GONE.EXE");
}

class StartProgramTest : public ProgramFixture {
 protected:
  StartProgramTest() { fill_folder(); }

  // The error that the caller's trap receives, or 0 when the start went as far as the loader.
  struct Outcome {
    int error = 0;
    std::string loaded;  // the host file name handed to the loader
  };

  Outcome start(const std::string& typed) {
    con.set_program_loader([this](const ProgramImage& image) {
      loaded.push_back(image);
      throw Stop{};  // a real loader does not come back either
    });
    Outcome outcome;
    try {
      run_lines({
          {1, [&] { con.set_error_trap(9); return 2; }},
          {2, [&]() -> int { con.start_program(Text(typed)); }},
          {9, [&]() -> int { outcome.error = con.error_number(); con.end_program(); }},
      });
    } catch (const Stop&) {
      outcome.loaded = fs::path(loaded.back().path).filename().string();
    }
    return outcome;
  }

  CurrentTempFolder folder;
};

struct NameCase {
  const char* typed;
  int error;           // 0: loaded
  const char* loaded;  // host file name, when loaded
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"';
  for (const char* p = c.typed; *p != '\0'; ++p) {
    if (*p >= 32 && *p < 127) *os << *p; else *os << "{" << int(static_cast<unsigned char>(*p)) << "}";
  }
  *os << "\" gives " << c.error;
}

class StartProgramNameTest : public StartProgramTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(StartProgramNameTest, ChecksTheNameThenFindsTheFile) {
  const NameCase& c = GetParam();
  const Outcome outcome = start(c.typed);
  EXPECT_EQ(outcome.error, c.error) << '"' << c.typed << '"';
  EXPECT_EQ(outcome.loaded, c.loaded) << '"' << c.typed << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, StartProgramNameTest,
    ::testing::Values(
        // Found, without regard to case, with the current drive named or not, and .EXE added.
        NameCase{"PQSHOW.EXE", 0, "PQSHOW.EXE"}, NameCase{"pqshow.exe", 0, "PQSHOW.EXE"},
        NameCase{"PqShow", 0, "PQSHOW.EXE"}, NameCase{"PQSHOW.", 0, "PQSHOW.EXE"},
        NameCase{"C:PQSHOW.EXE", 0, "PQSHOW.EXE"}, NameCase{"c:pqshow", 0, "PQSHOW.EXE"},
        NameCase{"LOWER.EXE", 0, "lower.exe"}, NameCase{"LINKED", 0, "LINKED.EXE"},
        NameCase{"twin", 0, "TWIN.EXE"},
        // Malformed names: wildcards, other drives, no name part, a second dot, path separators,
        // characters DOS refuses, parts longer than 8+3.
        NameCase{"PQ*.EXE", 52, ""}, NameCase{"PQSHOW.EX?", 52, ""}, NameCase{"*", 52, ""},
        NameCase{"A:PQSHOW.EXE", 52, ""}, NameCase{"D:PQSHOW", 52, ""}, NameCase{"1:PQSHOW", 52, ""},
        NameCase{"", 52, ""}, NameCase{"C:", 52, ""}, NameCase{".EXE", 52, ""},
        NameCase{"A.B.C", 52, ""}, NameCase{"PQSHOW.EXE.", 52, ""},
        NameCase{"SUB/INNER.EXE", 52, ""}, NameCase{"SUB\\INNER.EXE", 52, ""},
        NameCase{"../PQSHOW.EXE", 52, ""}, NameCase{"/bin/sh", 52, ""}, NameCase{"C:\\PQSHOW.EXE", 52, ""},
        NameCase{"PQ SHOW", 52, ""}, NameCase{"PQ\tSHOW", 52, ""}, NameCase{"PQ+SHOW", 52, ""},
        NameCase{"TOOLONGNAME.EXE", 52, ""}, NameCase{"PQSHOW.EXEC", 52, ""},
        // No such ordinary file with a valid 8+3 name.
        NameCase{"NOPE.EXE", 53, ""}, NameCase{"NOEXT", 53, ""}, NameCase{"PQEDIT", 53, ""},
        NameCase{"TOOLONGN", 53, ""}, NameCase{"FOLDER", 53, ""}, NameCase{"GONE", 53, ""},
        NameCase{"INNER", 53, ""},
        // There, but nothing the host can start.
        NameCase{"DATA", 7, ""}, NameCase{"NOEXEC", 7, ""}, NameCase{"EMPTY", 7, ""}));

TEST_F(StartProgramTest, AFailedStartIsAnOrdinaryErrorOfTheCallerWithItsStateIntact) {
  int counter = 0;
  int handled_line = 0;
  EXPECT_THROW(run_lines({
                   {1, [&] { con.set_error_trap(40); con.set_screen_mode(2); return 2; }},
                   {2, [&] { counter = 3; con.move_cursor(10, 20); con.print_text("menu", ItemEnd::stay); return 27; }},
                   {27, [&]() -> int { con.start_program("NOPE.EXE"); }},
                   {40, [&]() -> int { handled_line = con.error_line(); throw Stop{}; }},
               }),
               Stop);
  EXPECT_EQ(handled_line, 27);
  EXPECT_EQ(con.error_number(), kFileNotFound);
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(machine->video.mode, VideoMode::graphics640);
  EXPECT_EQ(trimmed_row(10).substr(19), "menu");
  EXPECT_EQ(con.cursor_row(), 10);
  EXPECT_EQ(con.cursor_column(), 24);
  EXPECT_EQ(files_closed, 0);
  EXPECT_EQ(devices_shut_down, 0);
  EXPECT_TRUE(loaded.empty());
}

// What the machine looked like when the loader took over.
struct AtLoad {
  VideoMode mode;
  int cursor_row;
  std::string row1;
  int files_closed;
  int devices_shut_down;
};

class StartProgramHandOverTest : public StartProgramTest {
 protected:
  StartProgramHandOverTest() {
    ::setenv("PQ_START_TEST_MARKER", "handed on", 1);
    con.set_program_arguments({"/somewhere/PQMENU.EXE", "-x", "two words"});
    con.set_program_loader([this](const ProgramImage& image) {
      loaded.push_back(image);
      at_load = AtLoad{machine->video.mode, con.cursor_row(), trimmed_row(1), files_closed, devices_shut_down};
      throw Stop{};
    });
  }
  ~StartProgramHandOverTest() override { ::unsetenv("PQ_START_TEST_MARKER"); }

  void start_from(int screen_mode) {
    EXPECT_THROW(run_lines({
                     {1, [&] { if (screen_mode != 0) con.set_screen_mode(screen_mode); return 2; }},
                     {2, [&] { con.print_text("caller", ItemEnd::stay); return 3; }},
                     {3, [&]() -> int { con.start_program("pqshow"); }},
                 }),
                 Stop);
    ASSERT_EQ(loaded.size(), 1u);
  }

  std::optional<AtLoad> at_load;
};

TEST_F(StartProgramHandOverTest, TheNewProgramGetsTheSameCommandLineAndEnvironment) {
  start_from(0);
  const ProgramImage& image = loaded[0];
  EXPECT_EQ(fs::path(image.path), folder.path() / "PQSHOW.EXE");
  EXPECT_EQ(image.arguments, (std::vector<std::string>{image.path, "-x", "two words"}));
  EXPECT_EQ(image.environment, current_environment());
  EXPECT_NE(std::find(image.environment.begin(), image.environment.end(), "PQ_START_TEST_MARKER=handed on"),
            image.environment.end());
}

TEST_F(StartProgramHandOverTest, TheCallerIsShutDownBeforeTheLoaderRuns) {
  start_from(0);
  ASSERT_TRUE(at_load);
  EXPECT_EQ(at_load->files_closed, 1);
  EXPECT_EQ(at_load->devices_shut_down, 1);
  // The start mode was kept, so the screen too; the line end moved the cursor on.
  EXPECT_EQ(at_load->mode, VideoMode::text80);
  EXPECT_EQ(at_load->row1, "caller");
  EXPECT_EQ(at_load->cursor_row, 2);
}

TEST_F(StartProgramHandOverTest, TheStartModeComesBackBeforeTheLoaderRuns) {
  start_from(2);
  ASSERT_TRUE(at_load);
  EXPECT_EQ(at_load->mode, VideoMode::text80);
  EXPECT_EQ(at_load->row1, "");
  EXPECT_EQ(at_load->cursor_row, 1);
}

TEST_F(StartProgramTest, AnImageThatCannotBeLoadedAfterTheShutdownEndsWithErrorInExeFile) {
  int handler_runs = 0;
  const int status = run_lines({
      {1, [&] { con.set_error_trap(9); con.move_cursor(3, 40); con.print_text("x", ItemEnd::stay); return 2; }},
      {2, [&]() -> int { con.start_program("PQSHOW"); }},
      {9, [&] { ++handler_runs; return 10; }},
  });
  EXPECT_EQ(status, kAbnormalEndStatus);
  EXPECT_EQ(handler_runs, 0);
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_EQ(trimmed_row(4), "");
  EXPECT_EQ(trimmed_row(5), "Error in EXE file");
  EXPECT_EQ(con.cursor_row(), 6);
  EXPECT_EQ(con.cursor_column(), 1);
}

TEST_F(StartProgramTest, TheRealLoaderComesBackFromAnImageTheHostRefuses) {
  write_host_file("BROKEN.EXE", kElfHeader, true);
  con.set_program_loader(execute_image);
  EXPECT_EQ(run_lines({{1, [&]() -> int { con.start_program("BROKEN"); }}}), kAbnormalEndStatus);
  EXPECT_EQ(trimmed_row(3), "Error in EXE file");
}

}  // namespace
}  // namespace pq::test
