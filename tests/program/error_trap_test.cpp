// The error trap's paths, the restart, the resume, the end and the break key, with tiny programs
// written as numbered lines.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/control_flow.h"
#include "machine/speaker.h"
#include "tests/support/program_fixture.h"

namespace pq::test {
namespace {

using ErrorTrapTest = ProgramFixture;

TEST_F(ErrorTrapTest, TrappedErrorReachesTheHandlerWithItsNumberAndLineAndNothingElseChanges) {
  int counter = 0;
  int handler_runs = 0;
  EXPECT_THROW(run_lines({
                   {1, [&] { con.set_error_trap(10); return 2; }},
                   {2, [&] { counter = 7; con.move_cursor(4, 6); con.print_text("kept", ItemEnd::stay); return 3; }},
                   {3, [&]() -> int { raise_error(kFileNotFound); }},
                   {4, [&] { ADD_FAILURE() << "the failing line went on"; return 5; }},
                   {10, [&]() -> int { ++handler_runs; throw Stop{}; }},
               }),
               Stop);
  EXPECT_EQ(handler_runs, 1);
  EXPECT_EQ(con.error_number(), kFileNotFound);
  EXPECT_EQ(con.error_line(), 3);
  EXPECT_TRUE(con.trap().busy);
  EXPECT_EQ(counter, 7);
  // A trapped error is no end of the program, so nothing may have been closed on the way to the
  // handler.
  EXPECT_EQ(files_closed, 0);
  // Text from column 6 leaves five blanks before it, and its four characters move the cursor from
  // column 6 to 10, since ItemEnd::stay adds no line end.
  EXPECT_EQ(trimmed_row(4), "     kept");
  EXPECT_EQ(con.cursor_row(), 4);
  EXPECT_EQ(con.cursor_column(), 10);
}

// One untrapped failure. The line is both where the program fails and the number its message must
// name, so it must differ from 1 and 2, which the test's program uses for its own steps.
struct UntrappedCase {
  const char* name;
  int screen_mode;  // set before the failure: 0 keeps the text screen
  int number;
  int line;
  const char* message;
  VideoMode mode_after;
};

// GoogleTest finds this by argument-dependent lookup and shows the message for a failed case
// instead of the struct's raw bytes.
void PrintTo(const UntrappedCase& c, std::ostream* os) { *os << c.message; }

class UntrappedErrorTest : public ProgramFixture,
                           public ::testing::WithParamInterface<UntrappedCase> {};

// With the cursor left on row 5 after "mid", the message goes to row 6, row 7 stays blank and the
// cursor ends at row 8, column 1. The graphics cases show that the mode set before the failure
// survives the end.
TEST_P(UntrappedErrorTest, WritesTheMessageBelowTheCursorAndKeepsTheScreen) {
  const UntrappedCase& c = GetParam();
  const int status = run_lines({
      {1, [&] { if (c.screen_mode != 0) con.set_screen_mode(c.screen_mode); return 2; }},
      {2, [&] { con.move_cursor(5, 10); con.print_text("mid", ItemEnd::stay); return c.line; }},
      {c.line, [&]() -> int { raise_error(c.number); }},
  });
  EXPECT_EQ(status, kAbnormalEndStatus);
  EXPECT_EQ(machine->video.mode, c.mode_after);
  EXPECT_EQ(trimmed_row(5), "         mid");
  EXPECT_EQ(trimmed_row(6), c.message);
  EXPECT_EQ(trimmed_row(7), "");
  EXPECT_EQ(con.cursor_row(), 8);
  EXPECT_EQ(con.cursor_column(), 1);
  EXPECT_EQ(files_closed, 1);
  EXPECT_EQ(devices_shut_down, 1);
}

// The cases cover both graphics modes as well as text, and 99 stands for a number without a
// message of its own. The last argument turns each name into part of the test's name, so names
// must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Messages, UntrappedErrorTest,
    ::testing::Values(
        UntrappedCase{"FileNotFound", 0, kFileNotFound, 27, "File not found in line 27", VideoMode::text80},
        UntrappedCase{"InGraphicsMode", 2, kFileNotFound, 49, "File not found in line 49", VideoMode::graphics640},
        UntrappedCase{"Unknown", 0, 99, 3, "Unprintable error in line 3", VideoMode::text80},
        UntrappedCase{"IllegalFunctionCall", 1, kIllegalFunctionCall, 12, "Illegal function call in line 12",
                      VideoMode::graphics320}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ErrorTrapTest, NoTrapInstalledMeansUntrapped) {
  EXPECT_EQ(run_lines({{1, []() -> int { raise_error(kOverflow); }}}), kAbnormalEndStatus);
  // Nothing was printed before the error, yet the message stands on row 2: the line end before it
  // comes even when row 1 is empty.
  EXPECT_EQ(trimmed_row(2), "Overflow in line 1");
}

TEST_F(ErrorTrapTest, ErrorInsideTheHandlerIsUntrappedWithTheHandlersLine) {
  int handler_runs = 0;
  const int status = run_lines({
      {1, [&] { con.set_error_trap(50); return 2; }},
      {2, []() -> int { raise_error(kIllegalFunctionCall); }},
      {50, [&] { ++handler_runs; return 51; }},
      {51, []() -> int { raise_error(kOverflow); }},
  });
  EXPECT_EQ(status, kAbnormalEndStatus);
  EXPECT_EQ(handler_runs, 1);
  EXPECT_EQ(trimmed_row(2), "Overflow in line 51");
}

TEST_F(ErrorTrapTest, ResumeAtClearsTheBusyFlagSoTheNextErrorIsTrappedAgain) {
  std::vector<int> handled_lines;
  bool busy_after_resume = true;
  const int status = run_lines({
      {1, [&] { con.set_error_trap(20); return 2; }},
      {2, []() -> int { raise_error(kIllegalFunctionCall); }},
      {3, [&]() -> int { busy_after_resume = con.trap().busy; raise_error(kOverflow); }},
      {4, [&]() -> int { con.end_program(); }},
      {20, [&]() -> int {
         handled_lines.push_back(con.error_line());
         con.resume_at(con.error_line() + 1);
       }},
  });
  EXPECT_EQ(status, kNormalEndStatus);
  EXPECT_EQ(handled_lines, (std::vector<int>{2, 3}));
  EXPECT_FALSE(busy_after_resume);
}

// A program whose variables are members, so that a restart can be seen to give fresh ones.
struct RestartObservation {
  int error_number, error_line, value;
  std::string text;
  int handler_line;
  bool busy;
  ToneKind tone;
  int files_closed;
};

class RestartingProgram : public Program {
 public:
  RestartingProgram(Console& console, std::vector<RestartObservation>& seen, int& files_closed, bool& reinstall)
      : con(console), seen_(seen), files_closed_(files_closed), reinstall_(reinstall) {}

  int run_line(int line) override {
    switch (line) {
      case 1:
        seen_.push_back({con.error_number(), con.error_line(), value, text.bytes(), con.trap().handler_line,
                         con.trap().busy, con.machine().speaker.kind, files_closed_});
        return 2;
      case 2:
        if (seen_.size() == 1 || reinstall_) con.set_error_trap(20);
        value = 42;
        text = "x";
        start_tone(con.machine(), ToneKind::beep);
        con.print_text("stays", ItemEnd::stay);
        return 3;
      case 3:
        // This leaves by an exception, so control does not fall through into case 20.
        raise_error(kFileNotFound);
      case 20:
        if (seen_.size() == 1) con.restart_program();
        con.end_program();
    }
    return kPastLastLine;
  }

 private:
  Console& con;
  std::vector<RestartObservation>& seen_;
  int& files_closed_;
  bool& reinstall_;
  int value = 0;
  Text text;
};

TEST_F(ErrorTrapTest, RestartLeavesNoTraceButTheScreen) {
  std::vector<RestartObservation> seen;
  bool reinstall = true;
  EXPECT_EQ(run<RestartingProgram>(seen, files_closed, reinstall), kNormalEndStatus);
  ASSERT_EQ(seen.size(), 2u);
  const RestartObservation& fresh = seen[1];
  EXPECT_EQ(fresh.error_number, 0);
  EXPECT_EQ(fresh.error_line, 0);
  EXPECT_EQ(fresh.value, 0);
  EXPECT_EQ(fresh.text, "");
  EXPECT_EQ(fresh.handler_line, 0);
  EXPECT_FALSE(fresh.busy);
  EXPECT_EQ(fresh.tone, ToneKind::silent);
  // The one closing is the restart's own: the entry was made at the start of the second run,
  // before its end closed files again.
  EXPECT_EQ(fresh.files_closed, 1);
  // The reinstalled trap catches the second run's error too; the handler then ends.
  EXPECT_EQ(con.error_number(), kFileNotFound);
  EXPECT_EQ(con.error_line(), 3);
}

TEST_F(ErrorTrapTest, AfterARestartAnErrorIsUntrappedUntilTheTrapIsReinstalled) {
  std::vector<RestartObservation> seen;
  bool reinstall = false;
  EXPECT_EQ(run<RestartingProgram>(seen, files_closed, reinstall), kAbnormalEndStatus);
  EXPECT_EQ(seen.size(), 2u);
  // The restart neither cleared the screen nor moved the cursor: the second run wrote on.
  EXPECT_EQ(trimmed_row(1), "staysstays");
  EXPECT_EQ(trimmed_row(2), "File not found in line 3");
}

// The program ends in another mode than it started in, so the change back to text80 clears "gone"
// and puts the cursor at the top left.
TEST_F(ErrorTrapTest, EndProgramRestoresTheStartModeOnAClearedScreen) {
  const int status = run_lines({
      {1, [&] { con.set_screen_mode(2); con.print_text("gone", ItemEnd::stay); return 2; }},
      {2, [&]() -> int { con.end_program(); }},
  });
  EXPECT_EQ(status, kNormalEndStatus);
  EXPECT_EQ(machine->video.mode, VideoMode::text80);
  EXPECT_EQ(trimmed_row(1), "");
  EXPECT_EQ(con.cursor_row(), 1);
  EXPECT_EQ(con.cursor_column(), 1);
  EXPECT_TRUE(machine->video.cursor_shown);
  EXPECT_EQ(files_closed, 1);
  EXPECT_EQ(devices_shut_down, 1);
}

// Without a mode change nothing is cleared; only the line end is added, which takes the cursor
// from row 1 to row 2.
TEST_F(ErrorTrapTest, EndProgramInTheStartModeKeepsTheTextAndEndsTheLine) {
  const int status = run_lines({
      {1, [&] { con.print_text("left", ItemEnd::stay); return 2; }},
      {2, [&]() -> int { con.end_program(); }},
  });
  EXPECT_EQ(status, kNormalEndStatus);
  EXPECT_EQ(trimmed_row(1), "left");
  EXPECT_EQ(con.cursor_row(), 2);
}

TEST_F(ErrorTrapTest, RunningPastTheLastLineEndsLikeEndProgram) {
  EXPECT_EQ(run_lines({{1, [&] { con.set_screen_mode(2); return 2; }}}), kNormalEndStatus);
  EXPECT_EQ(machine->video.mode, VideoMode::text80);
}

// A trap is installed, yet the break passes it by. The layout is that of an untrapped error: text
// on row 3, message on row 4, a blank row, and the cursor on row 6.
TEST_F(ErrorTrapTest, BreakEndsUntrappedWithoutALineNumberAndKeepsTheScreen) {
  int handler_runs = 0;
  const int status = run_lines({
      {1, [&] { con.set_error_trap(20); con.set_screen_mode(2); return 2; }},
      {2, [&] { con.move_cursor(3, 30); con.print_text("typed", ItemEnd::stay); return 3; }},
      {3, []() -> int { throw BreakRequest{}; }},
      {20, [&] { ++handler_runs; return 21; }},
  });
  EXPECT_EQ(status, kAbnormalEndStatus);
  EXPECT_EQ(handler_runs, 0);
  EXPECT_EQ(machine->video.mode, VideoMode::graphics640);
  // Column 30 has 29 blanks before it, which substr skips.
  EXPECT_EQ(trimmed_row(3).substr(29), "typed");
  EXPECT_EQ(trimmed_row(4), "*Break*");
  EXPECT_EQ(trimmed_row(5), "");
  EXPECT_EQ(con.cursor_row(), 6);
  EXPECT_EQ(files_closed, 1);
}

TEST_F(ErrorTrapTest, ExceptionsThatAreNotTheConsolesOwnPassThroughTheRunner) {
  EXPECT_THROW(run_lines({{1, [&] { con.set_error_trap(5); return 2; }}, {2, []() -> int { throw Stop{}; }}}),
               Stop);
}

}  // namespace
}  // namespace pq::test
