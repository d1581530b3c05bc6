#pragma once
// A program's life: its numbered lines, the error trap, and handing control to another program,
// starting over or ending.

#include <functional>
#include <string>
#include <vector>

#include "console/text.h"
#include "host/program_loader.h"

namespace pq {

class Screen;

// The trap's three states: no handler, a handler installed, a handler running (busy).
struct ErrorTrap {
  int handler_line = 0;  // 0: none installed
  bool busy = false;
  int last_number = 0;
  int last_line = 0;
};

class ProgramControl {
 public:
  explicit ProgramControl(Screen& screen);

  void set_error_trap(int handler_line);
  int error_number() const { return trap_.last_number; }
  int error_line() const { return trap_.last_line; }
  // Inside the handler: leave it (busy flag cleared) and go on at the start of `line`.
  [[noreturn]] void resume_at(int line);
  [[noreturn]] void restart_program();
  [[noreturn]] void end_program();
  // Ends this program and starts the named executable of the current directory in its place.
  // Comes back only by raising an error, with this program's state intact.
  [[noreturn]] void start_program(const Text& name);

  // The program line being executed; the runner keeps it up to date.
  int current_line() const { return current_line_; }
  void set_current_line(int line) { current_line_ = line; }
  ErrorTrap& trap() { return trap_; }

  // The command line of this process, handed on unchanged to a program it starts (the first
  // argument is replaced by the new executable's path).
  void set_program_arguments(std::vector<std::string> arguments);
  // How a start replaces the process; tests put in one that records the image.
  void set_program_loader(ProgramLoader loader);
  // Which files may be started at all: the suite's own programs; tests of the start put in their
  // stand-ins.
  void set_program_recogniser(ProgramRecogniser recogniser);

  // The parts of the console that hold resources of their own join a program's ends here: the
  // disk files are closed at a restart, a start and every end; the devices (the printer) are
  // shut down at a start and every end. Neither may throw: at an end nobody is left to tell.
  void set_file_closer(std::function<void()> close_all_files);
  void set_device_shutdown(std::function<void()> shut_down);
  void close_open_files();
  void shut_down_devices();

 private:
  ProgramImage image_for(const std::string& path) const;
  void shut_down_for_start();

  Screen& screen_;
  ErrorTrap trap_;
  int current_line_ = 0;
  std::vector<std::string> arguments_;
  ProgramLoader loader_ = execute_image;
  ProgramRecogniser recogniser_ = program_of_this_suite;
  std::function<void()> close_all_files_;
  std::function<void()> shut_down_devices_;
};

}  // namespace pq
