#pragma once
// The protected runner: executes a program line by line, knows the current line, and is the one
// place where errors, restarts, resumes, ends and the break key land.

#include <functional>
#include <memory>

#include "console/console.h"

namespace pq {

// A program written as numbered lines. `run_line` does the work of one line and gives the number
// of the line that comes next. Its members are the program's variables: a restart builds a fresh
// object, so "every number 0, every text empty" holds by construction.
class Program {
 public:
  virtual ~Program() = default;
  virtual int run_line(int line) = 0;
  // Runs the lines from `line` on, each made the console's current line before it runs, until
  // the program runs off its end; errors and requests leave by exception with the failing line
  // current. A program of a final class overrides it with `run_lines_of(*this, ...)`, so that
  // its lines run without a call of their own each.
  virtual void run_lines(Console& console, int line);
  // Called once before an untrapped end (an error no handler takes, or a break) changes the
  // screen: a program whose person's work lives only on the screen keeps it here. It must not
  // write on the screen, so the end looks exactly as it would without it.
  virtual void keep_work(Console& console) { (void)console; }
};

// What `run_line` gives after the program's last line: running off the end ends the program as
// `end_program` does.
inline constexpr int kPastLastLine = 0;

template <class ProgramType>
void run_lines_of(ProgramType& program, Console& console, int line) {
  while (line != kPastLastLine) {
    console.set_current_line(line);
    line = program.run_line(line);
  }
}

using ProgramFactory = std::function<std::unique_ptr<Program>(Console&)>;

// Exit statuses of the process.
inline constexpr int kNormalEndStatus = 0;    // end_program
inline constexpr int kAbnormalEndStatus = 1;  // an untrapped error, *Break*, a failed load
inline constexpr int kNoMachineStatus = 1;    // no machine to run on, and no launcher to make one

// Runs a program on a console from line 1 until it ends; gives the process exit status.
// `open_console` has already run. Exceptions that are none of the console's own pass through.
int run_program(Console& console, const ProgramFactory& make_program);

// The whole life of a suite executable: attach to the machine (or start over through the
// launcher to have one), open the console, run the program, close the console. For each
// program's main().
int program_main(int argc, char** argv, const ProgramFactory& make_program);

}  // namespace pq
