#include "monitor/terminal/terminal_guardian.h"

#include <curses.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
// The drawer's end of the socket to its guardian; -1 without one.
int news_for_guardian = -1;
constexpr char kTaken = 't', kGivenBack = 'g';

void tell_guardian(char news) {
  if (news_for_guardian < 0) return;
  // A guardian that is gone is no reason for SIGPIPE to end the drawer.
  ssize_t ignored = send(news_for_guardian, &news, 1, MSG_NOSIGNAL);
  (void)ignored;
}

// Whether the drawer's last news was that it holds the terminal. It has ended, so all it told
// is there; the read does not wait, since a child the drawer forked may still hold its end.
bool drawer_held_the_terminal(int news) {
  char last = kGivenBack;
  char block[64];
  ssize_t got = 0;
  while ((got = recv(news, block, sizeof block, MSG_DONTWAIT)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    last = block[got - 1];
  }
  return last == kTaken;
}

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
  int news[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, news) != 0) return;
  std::fflush(nullptr);
  const pid_t guardian = getpid();
  const pid_t child = fork();
  if (child < 0) {  // no guardian: the drawer still gives the terminal back itself
    close(news[0]);
    close(news[1]);
    return;
  }
  if (child == 0) {
    close(news[0]);
    news_for_guardian = news[1];
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != guardian) raise(SIGTERM);
    return;
  }
  close(news[1]);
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
  if (drawer_held_the_terminal(news[0])) give_terminal_back(saved);
  end_as(status);
}

void tell_guardian_terminal_taken() { tell_guardian(kTaken); }

void tell_guardian_terminal_given_back() { tell_guardian(kGivenBack); }

}  // namespace pq
