// Runs the window monitor over a machine that the test shares, with a tiny program of its own
// in place of the suite's programs:
//
//   window_monitor_harness MACHINE_FD DRIVE_FOLDER
//
// MACHINE_FD is an inherited descriptor of a powered-on machine, or "new" for a machine of the
// harness's own (to watch the window by hand). The program is started first
// (as the launcher starts the chain), its pid is written to standard output as "chain PID",
// then the window opens. The exit status is the monitor's result; 3 when no window opens.
//
// The program writes a framed title, then shows every key it polls on row 3 as the codes
// poll_key gave; "g" switches it to the 320 x 200 mode, "q" ends it with its screen kept.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/screen.h"
#include "machine/machine.h"
#include "machine/machine_state.h"
#include "monitor/program_chain.h"
#include "monitor/window/window_monitor.h"

namespace pq {
namespace {

void draw_title(Screen& screen) {
  const int width = screen.text_width();
  screen.move_cursor(1, 1);
  screen.print_text(char_text(201) + repeat_char(width - 2, 205) + char_text(187), ItemEnd::stay);
  screen.print_text(char_text(186) + Text(" Pixelquilter window test") , ItemEnd::stay);
  screen.tab_to_column(width);
  screen.print_text(char_text(186), ItemEnd::stay);
  screen.move_cursor(3, 1);
  screen.print_text("Last key:", ItemEnd::stay);
}

void show_key(Screen& screen, const Text& key) {
  screen.move_cursor(3, 11);
  screen.print_text(repeat_char(20, ' '), ItemEnd::stay);
  screen.move_cursor(3, 11);
  for (int i = 0; i < key.length(); ++i) screen.print_number(key.code_at(i), ItemEnd::stay);
}

void draw_diagonal(Screen& screen) {
  for (int i = 0; i < 150; ++i) screen.set_pixel(100 + i, 40 + i);
}

[[noreturn]] void run_program(MachineState& machine) {
  Screen screen(machine);
  screen.open_console();
  draw_title(screen);
  for (;;) {
    Text key = screen.poll_key();
    if (key.empty()) continue;
    if (key == Text("q")) {
      screen.close_console(true);
      _exit(0);
    }
    if (key == Text("g")) {
      screen.set_screen_mode(1);
      draw_title(screen);
      draw_diagonal(screen);
    }
    show_key(screen, key);
  }
}

}  // namespace
}  // namespace pq

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MACHINE_FD DRIVE_FOLDER\n", argv[0]);
    return 2;
  }
  const bool own_machine = std::string(argv[1]) == "new";
  void* memory = own_machine ? mmap(nullptr, sizeof(pq::MachineState), PROT_READ | PROT_WRITE,
                                    MAP_SHARED | MAP_ANONYMOUS, -1, 0)
                             : mmap(nullptr, sizeof(pq::MachineState), PROT_READ | PROT_WRITE,
                                    MAP_SHARED, std::atoi(argv[1]), 0);
  if (memory == MAP_FAILED) {
    std::perror("mmap");
    return 2;
  }
  auto& machine = *static_cast<pq::MachineState*>(memory);
  if (own_machine) pq::power_on(machine);
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) pq::run_program(machine);
  std::printf("chain %d\n", static_cast<int>(pid));
  std::fflush(stdout);
  pq::ProgramChain chain(pid);
  pq::WindowOptions options;
  options.drive_folder = argv[2];
  try {
    return pq::run_window_monitor(machine, chain, options);
  } catch (const pq::WindowUnavailable& unavailable) {
    std::fprintf(stderr, "no window: %s\n", unavailable.what());
    chain.terminate();
    return 3;
  }
}
