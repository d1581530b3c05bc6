/*
 * Turns three asynchronous signals into plain reads on one thread. `start` blocks them and opens a
 * signalfd that receives them, `watch` starts the thread that polls it beside an eventfd, and the
 * destructor writes to that eventfd to end the thread. The callback so runs as ordinary code, not
 * inside a signal handler.
 */
#include "launcher/ending_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pq {
namespace {

sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

std::unique_ptr<EndingSignals> EndingSignals::start(std::function<void(int)> on_signal) {
  const sigset_t set = ending_signals();
  const int stop_fd = eventfd(0, EFD_CLOEXEC);
  if (stop_fd < 0) return nullptr;
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
    close(stop_fd);
    return nullptr;
  }
  // A signalfd yields a signal only while it is blocked, so the mask above has to be set by now.
  const int signal_fd = signalfd(-1, &set, SFD_CLOEXEC);
  if (signal_fd < 0) {
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    close(stop_fd);
    return nullptr;
  }
  return std::unique_ptr<EndingSignals>(new EndingSignals(signal_fd, stop_fd, std::move(on_signal)));
}

EndingSignals::EndingSignals(int signal_fd, int stop_fd, std::function<void(int)> on_signal)
    : signal_fd_(signal_fd), stop_fd_(stop_fd), on_signal_(std::move(on_signal)) {}

EndingSignals::~EndingSignals() {
  if (watcher_.joinable()) {
    // Any count above 0 makes the eventfd readable and wakes the poll, which has no time limit of
    // its own.
    const uint64_t one = 1;
    ssize_t ignored = write(stop_fd_, &one, sizeof one);
    (void)ignored;
    watcher_.join();
  }
  close(signal_fd_);
  close(stop_fd_);
  const sigset_t set = ending_signals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void EndingSignals::watch() {
  if (!watcher_.joinable()) watcher_ = std::thread([this] { take_signals(); });
}

void EndingSignals::take_signals() {
  pollfd waits[2] = {{stop_fd_, POLLIN, 0}, {signal_fd_, POLLIN, 0}};
  for (;;) {
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop wins over a signal that is ready in the same round.
    if (waits[0].revents) return;
    signalfd_siginfo info{};
    if (read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      on_signal_(static_cast<int>(info.ssi_signo));
    }
  }
}

}  // namespace pq
