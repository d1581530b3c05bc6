#pragma once
// A console on a private machine, with the program's files and devices counted and no real
// program start (any file the host could start stands for a suite program), for running tiny
// programs in-process.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/program_runner.h"
#include "machine/machine.h"
#include "tests/support/screen_reader.h"

namespace pq::test {

// A program given as its lines; each gives the number of the line that comes next. A line the
// program lacks is past its end.
using Lines = std::map<int, std::function<int()>>;

class LinesProgram : public Program {
 public:
  explicit LinesProgram(Lines lines) : lines_(std::move(lines)) {}
  int run_line(int line) override {
    const auto found = lines_.find(line);
    return found == lines_.end() ? kPastLastLine : found->second();
  }

 private:
  Lines lines_;
};

// Thrown by a test program to stop in the middle and let the test look; no runner catches it.
struct Stop {};

class ProgramFixture : public ::testing::Test {
 protected:
  ProgramFixture() {
    con.open_console();
    con.set_file_closer([this] { ++files_closed; });
    con.set_device_shutdown([this] { ++devices_shut_down; });
    con.set_program_loader([this](const ProgramImage& image) { loaded.push_back(image); });
    // The tests' programs are small host files that stand for the suite's own.
    con.set_program_recogniser([](const std::string& path) -> std::optional<std::string> {
      if (is_startable(path)) return path;
      return std::nullopt;
    });
  }

  // Runs a program whose constructor takes the console and then `args`.
  template <class P, class... Args>
  int run(Args&... args) {
    return run_program(con, [&args...](Console& c) { return std::make_unique<P>(c, args...); });
  }

  int run_lines(Lines lines) {
    return run_program(con, [lines](Console&) { return std::make_unique<LinesProgram>(lines); });
  }

  std::string row(int r) const { return screen_row(*machine, r); }
  // The row as text with the blanks at its end dropped.
  std::string trimmed_row(int r) const {
    std::string text = row(r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  std::unique_ptr<MachineState> machine = make_private_machine();
  Console con{*machine};
  int files_closed = 0;
  int devices_shut_down = 0;
  std::vector<ProgramImage> loaded;
};

}  // namespace pq::test
