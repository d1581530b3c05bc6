/*
 * Turns signals and changes of the machine into readable descriptors, so that the monitor's loop
 * can sleep in one poll() on them and its input together. The constructor opens the eventfd,
 * installs the handlers and then starts the watcher thread; the destructor joins that thread
 * before it closes what the thread writes to. The pipe and the saved signal actions are globals,
 * so only one TerminalWakeups may live at a time.
 */
#include "monitor/terminal/terminal_wakeups.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "machine/monitor_bell.h"
#include "monitor/machine_news.h"

namespace pq {
namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGCHLD};
constexpr int kCaughtCount = sizeof kCaught / sizeof kCaught[0];

// The handlers only write the signal's number into this pipe; everything else happens in the
// monitor's loop.
int signal_pipe[2] = {-1, -1};
struct sigaction previous_actions[kCaughtCount];

// The handler can interrupt the loop between a failed call and its look at errno, so errno is put
// back. The pipe never blocks: when it is full the byte is dropped, but poll() finds the pipe
// readable then anyway.
void on_signal(int number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  ssize_t ignored = write(signal_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void catch_signals() {
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kCaughtCount; ++i) sigaction(kCaught[i], &action, &previous_actions[i]);
}

void release_signals() {
  for (int i = 0; i < kCaughtCount; ++i) sigaction(kCaught[i], &previous_actions[i], nullptr);
  close(signal_pipe[0]);
  close(signal_pipe[1]);
  signal_pipe[0] = signal_pipe[1] = -1;
}

// Reads until the pipe is empty, which the non-blocking read reports as -1. Repeats of a signal
// merge into one flag; of several stop signals, SIGQUIT among them, the last one read wins.
void take_signals(Wakeup& woken) {
  unsigned char numbers[64];
  ssize_t got = 0;
  while ((got = read(signal_pipe[0], numbers, sizeof numbers)) > 0) {
    for (ssize_t i = 0; i < got; ++i) {
      switch (numbers[i]) {
        case SIGWINCH: woken.resized = true; break;
        case SIGCHLD: woken.child = true; break;
        default: woken.stop_signal = numbers[i]; break;
      }
    }
  }
}

}  // namespace

TerminalWakeups::TerminalWakeups(MachineState& machine, std::function<uint32_t()> own_news)
    : machine_(machine), own_news_(own_news ? std::move(own_news) : [] { return 0u; }) {
  machine_event_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (machine_event_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  catch_signals();
  const MachineLook first = look_at_machine(machine_, own_news_());
  watcher_ = std::thread([this, first] { watch_machine(first); });
}

TerminalWakeups::~TerminalWakeups() {
  // The flag is set before the ring, so that the watcher finds it true when the bell wakes it.
  stopping_.store(true);
  ring_monitor(machine_);
  watcher_.join();
  release_signals();
  close(machine_event_);
}

Wakeup TerminalWakeups::wait(int input_fd, int timeout_ms) {
  pollfd watched[] = {{input_fd, POLLIN, 0}, {machine_event_, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
  Wakeup woken;
  if (poll(watched, 3, timeout_ms) < 0) return woken;  // a signal: its byte is read next time
  woken.input = (watched[0].revents & POLLIN) != 0;
  woken.hung_up = (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  if (watched[1].revents & POLLIN) {
    uint64_t count = 0;
    ssize_t ignored = read(machine_event_, &count, sizeof count);
    (void)ignored;
    // Cleared only after the read: the other way round, a write in between would be swallowed
    // while posted_ stayed true, and the watcher would not write again.
    posted_.store(false);
    woken.machine = true;
  }
  if (watched[2].revents & POLLIN) take_signals(woken);
  return woken;
}

void TerminalWakeups::watch_machine(MachineLook first) {
  // The signals are the loop's: its poll() ends when their handlers run there.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  watch_machine_news(machine_, first, stopping_, own_news_, [this] {
    if (posted_.exchange(true)) return;  // the loop has not taken the last one: it sees this too
    const uint64_t one = 1;
    ssize_t ignored = write(machine_event_, &one, sizeof one);
    (void)ignored;
  });
}

}  // namespace pq
