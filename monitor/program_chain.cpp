#include "monitor/program_chain.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace pq {
namespace {

// How often the ending looks whether the group is gone.
constexpr std::chrono::milliseconds kEndingLook{2};
// How long the group may take to die after SIGKILL before the launcher gives up on it (a
// process of another user that joined the group cannot be killed).
constexpr std::chrono::seconds kKilledWait{5};

int exit_status_of(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return info.si_status;
  if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) return 128 + info.si_status;
  return 1;
}

}  // namespace

// The leader is only looked at, never reaped, before the group is ended: while it is a zombie
// its pid stays taken, so the group's number cannot pass to an unrelated process.
std::optional<int> ProgramChain::ended() {
  if (status_) return status_;
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno == ECHILD) status_ = 1;  // not ours, or reaped behind our back
  } else if (info.si_pid == pid_) {
    status_ = exit_status_of(info);
  }
  return status_;
}

int ProgramChain::wait() {
  while (!status_) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == 0) {
      status_ = exit_status_of(info);
    } else if (errno != EINTR) {
      status_ = 1;
    }
  }
  return *status_;
}

void ProgramChain::reap() {
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PGID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG) != 0 || info.si_pid == 0) {
      break;
    }
    if (info.si_pid == pid_) note_leader_reaped(info);
  }
  // A leader that never made its group (a chain started by other means than the launcher's).
  siginfo_t info{};
  if (!leader_reaped_ && waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG) == 0 &&
      info.si_pid == pid_) {
    note_leader_reaped(info);
  }
}

void ProgramChain::note_leader_reaped(const siginfo_t& info) {
  leader_reaped_ = true;
  if (!status_) status_ = exit_status_of(info);
}

void ProgramChain::signal_all(int signal) {
  kill(-pid_, signal);
  if (!leader_reaped_) kill(pid_, signal);
}

bool ProgramChain::group_is_gone() {
  reap();
  return leader_reaped_ && kill(-pid_, 0) != 0 && errno == ESRCH;
}

// While the leader lives, the wait sleeps on its pidfd, so that its end (most often the whole
// group's) ends the wait at once rather than at the next look; what outlives it is looked at
// every kEndingLook.
bool ProgramChain::wait_for_group(std::chrono::steady_clock::duration longest) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  const int leader = leader_reaped_ ? -1 : static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  bool gone = true;
  while (!group_is_gone()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      gone = false;
      break;
    }
    if (leader >= 0 && !leader_reaped_) {
      pollfd ended{leader, POLLIN, 0};
      poll(&ended, 1, static_cast<int>(kEndingLook.count()));
    } else {
      std::this_thread::sleep_for(kEndingLook);
    }
  }
  if (leader >= 0) close(leader);
  return gone;
}

void ProgramChain::terminate() {
  if (ended_) return;
  ended_ = true;
  ended();  // the leader's status, if it has one, before anything kills it
  signal_all(SIGTERM);
  if (!wait_for_group(kTerminateGrace)) {
    signal_all(SIGKILL);
    wait_for_group(kKilledWait);
  }
  if (!status_) status_ = 128 + SIGKILL;
}

}  // namespace pq
