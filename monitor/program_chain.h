#pragma once
// The chain of suite programs that the launcher runs as its one child process. Each program
// replaces the one before with execve, so the chain keeps one pid from start to end. The chain
// leads a process group of its own, so that whatever a program starts is ended with it.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <optional>

namespace pq {

// How long the chain's processes have after SIGTERM before SIGKILL ends them.
inline constexpr std::chrono::milliseconds kTerminateGrace{1000};

class ProgramChain {
 public:
  explicit ProgramChain(pid_t pid) : pid_(pid) {}
  pid_t pid() const { return pid_; }
  // The chain's exit status once it has ended (128 + signal when a signal ended it); never
  // blocks.
  std::optional<int> ended();
  // Blocks until the chain has ended; its exit status.
  int wait();
  // Ends every process of the chain's group that still runs, a chain that ended by itself
  // included: SIGTERM, and SIGKILL for those still there after kTerminateGrace. Reaps them (the
  // launcher is their subreaper). The status stays the one the chain ended with by itself.
  void terminate();

 private:
  void reap();
  void note_leader_reaped(const siginfo_t& info);
  void signal_all(int signal);
  bool group_is_gone();
  bool wait_for_group(std::chrono::steady_clock::duration longest);

  pid_t pid_;
  std::optional<int> status_;
  bool ended_ = false;         // terminate has run
  bool leader_reaped_ = false;
};

}  // namespace pq
