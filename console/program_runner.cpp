#include "console/program_runner.h"

#include <string>

#include "console/control_flow.h"
#include "machine/speaker.h"
#include "host/standalone.h"

namespace pq {

namespace {

// The untrapped end: the text on a row of its own with an empty row below it, and the screen
// kept as it is, so the message stays readable in whatever mode the program left.
int end_untrapped(Console& console, const Text& message) {
  console.end_line();
  console.print_text(message, ItemEnd::stay);
  console.end_line();
  console.end_line();
  console.close_open_files();
  console.shut_down_devices();
  console.close_console(true);
  return kAbnormalEndStatus;
}

Text untrapped_message(int number, int line) {
  return Text(std::string(error_message(number))) + " in line " + Text(std::to_string(line));
}

int end_normally(Console& console) {
  console.end_line();
  console.close_open_files();
  console.shut_down_devices();
  console.close_console(false);
  return kNormalEndStatus;
}

// Whether the error goes to the handler; if so the trap records it and is busy from now on.
bool trap_error(ErrorTrap& trap, int number, int line) {
  if (trap.handler_line == 0 || trap.busy) return false;
  trap.last_number = number;
  trap.last_line = line;
  trap.busy = true;
  return true;
}

// Everything a restart resets that does not live in the program object itself. The screen is
// left as it is: the program's first lines set it up again. What was printed goes off as one
// print run, so that a queue gets each poster as a job of its own.
void reset_for_restart(Console& console) {
  console.trap() = ErrorTrap{};
  console.close_open_files();
  console.end_print_run();
  stop_tone(console.machine());
}

}  // namespace

void Program::run_lines(Console& console, int line) { run_lines_of(*this, console, line); }

int run_program(Console& console, const ProgramFactory& make_program) {
  console.trap() = ErrorTrap{};
  std::unique_ptr<Program> program = make_program(console);
  int line = 1;
  for (;;) {
    try {
      program->run_lines(console, line);
      return end_normally(console);
    } catch (const ConsoleError& error) {
      const int failed_line = console.current_line();
      if (!trap_error(console.trap(), error.number, failed_line)) {
        program->keep_work(console);
        return end_untrapped(console, untrapped_message(error.number, failed_line));
      }
      line = console.trap().handler_line;
    } catch (const RestartRequest&) {
      reset_for_restart(console);
      program = make_program(console);
      line = 1;
    } catch (const ResumeRequest& resume) {
      console.trap().busy = false;
      line = resume.line;
    } catch (const EndRequest&) {
      return end_normally(console);
    } catch (const BreakRequest&) {
      program->keep_work(console);
      return end_untrapped(console, "*Break*");
    } catch (const ExitRequest& exit) {
      return exit.status;
    }
  }
}

int program_main(int argc, char** argv, const ProgramFactory& make_program) {
  MachineState* machine = machine_for_this_program(argc, argv);
  if (machine == nullptr) return kNoMachineStatus;
  Console console(*machine);
  console.set_program_arguments(std::vector<std::string>(argv, argv + argc));
  console.open_console();
  return run_program(console, make_program);
}

}  // namespace pq
