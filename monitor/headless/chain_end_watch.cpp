#include "monitor/headless/chain_end_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pq {
namespace {

// Without a pidfd (a kernel older than 5.3) or an eventfd the chain is looked at this often.
constexpr int kChainLookMs = 2;

}  // namespace

ChainEndWatch::ChainEndWatch(pid_t chain, PlayStop& stop)
    : chain_(chain), stop_(stop), stop_fd_(eventfd(0, EFD_CLOEXEC)), thread_([this] { watch(); }) {}

ChainEndWatch::~ChainEndWatch() {
  stopping_.store(true);
  if (stop_fd_ >= 0) {
    const uint64_t one = 1;
    ssize_t ignored = write(stop_fd_, &one, sizeof one);
    (void)ignored;
  }
  thread_.join();
  if (stop_fd_ >= 0) close(stop_fd_);
}

void ChainEndWatch::watch() {
  // A pidfd turns readable when the process ends; it does not reap it, which the monitor's
  // ProgramChain does when it reads the status.
  const int chain_fd = static_cast<int>(syscall(SYS_pidfd_open, chain_, 0));
  pollfd waits[2] = {{stop_fd_, POLLIN, 0}, {chain_fd, POLLIN, 0}};
  const int timeout_ms = chain_fd >= 0 && stop_fd_ >= 0 ? -1 : kChainLookMs;
  while (!stopping_.load() && !chain_has_ended()) poll(waits, 2, timeout_ms);
  if (chain_fd >= 0) close(chain_fd);
  if (!stopping_.load()) stop_.raise();
}

bool ChainEndWatch::chain_has_ended() const {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(chain_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD;  // not ours, or already reaped
  }
  return info.si_pid == chain_;
}

}  // namespace pq
