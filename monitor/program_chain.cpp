#include "monitor/program_chain.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

namespace pq {
namespace {

int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

}  // namespace

std::optional<int> ProgramChain::ended() {
  if (status_) return status_;
  int wait_status = 0;
  pid_t got = waitpid(pid_, &wait_status, WNOHANG);
  if (got == pid_) status_ = exit_status_of(wait_status);
  return status_;
}

int ProgramChain::wait() {
  while (!status_) {
    int wait_status = 0;
    pid_t got = waitpid(pid_, &wait_status, 0);
    if (got == pid_) status_ = exit_status_of(wait_status);
    if (got < 0 && errno != EINTR) status_ = 1;
  }
  return *status_;
}

void ProgramChain::terminate() {
  if (ended()) return;
  kill(pid_, SIGTERM);
  wait();
}

}  // namespace pq
