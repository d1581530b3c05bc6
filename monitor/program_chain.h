#pragma once
// The chain of suite programs that the launcher runs as its one child process. Each program
// replaces the one before with execve, so the chain keeps one pid from start to end.

#include <sys/types.h>

#include <optional>

namespace pq {

class ProgramChain {
 public:
  explicit ProgramChain(pid_t pid) : pid_(pid) {}
  pid_t pid() const { return pid_; }
  // The chain's exit status once it has ended (128 + signal when a signal ended it); never
  // blocks.
  std::optional<int> ended();
  // Blocks until the chain has ended; its exit status.
  int wait();
  // Ends a chain that still runs.
  void terminate();

 private:
  pid_t pid_;
  std::optional<int> status_;
};

}  // namespace pq
