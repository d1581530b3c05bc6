#include "monitor/terminal/terminal_guardian.h"

#include <curses.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace pq {
namespace {

constexpr int kPassedOn[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t drawer_pid = 0;

void pass_on(int number) {
  const int saved = errno;
  if (drawer_pid > 0) kill(static_cast<pid_t>(drawer_pid), number);
  errno = saved;
}

void write_capability(const char* name) {
  char* sequence = tigetstr(name);
  if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) return;
  putp(sequence);
}

// What ncurses' own end does, for a drawer that never came to it: the settings of the start,
// plain colours, the cursor shown, the keypad in its normal mode, off the alternate screen.
void give_terminal_back(const termios& saved) {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved);
  int failure = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &failure) != OK) return;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) write_capability(name);
  std::fflush(stdout);
}

[[noreturn]] void end_as(int status) {
  if (WIFEXITED(status)) std::_Exit(WEXITSTATUS(status));
  const int number = WTERMSIG(status);
  // The drawer's crash has left its own core, if the limits allow one; this process has
  // nothing worth dumping.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  std::_Exit(128 + number);
}

}  // namespace

void keep_terminal_in_a_guardian() {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  std::fflush(nullptr);
  const pid_t guardian = getpid();
  const pid_t child = fork();
  if (child < 0) return;  // no guardian: the drawer still gives the terminal back itself
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != guardian) raise(SIGTERM);
    return;
  }
  drawer_pid = child;
  struct sigaction action {};
  action.sa_handler = pass_on;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kPassedOn) sigaction(number, &action, nullptr);
  int status = 0;
  while (waitpid(child, &status, 0) != child) {
    if (errno != EINTR) std::_Exit(1);
  }
  if (WIFSIGNALED(status)) give_terminal_back(saved);
  end_as(status);
}

}  // namespace pq
