#pragma once
// The virtual PC in shared memory: one MachineState in an anonymous memory file whose
// descriptor is inherited across execve, so that every program of a chain sees the same screen,
// keyboard buffer and speaker, and the launcher's monitor watches them.

#include <optional>
#include <string>

#include "machine/machine_state.h"

namespace pq {

class SharedMachine {
 public:
  // A powered-on machine in a new memory file. The descriptor has no close-on-exec flag, so the
  // programs that the launcher starts inherit it. Empty when the system refuses.
  static std::optional<SharedMachine> create(std::string* error = nullptr);

  // Maps the machine behind an inherited descriptor. Anything that is not a powered-on machine
  // of this layout (a closed descriptor, another file, a stale or foreign machine, one with a
  // field out of its range: a ring index, the video mode, the cursor) gives none.
  static std::optional<SharedMachine> attach(int fd);

  // The machine named by the environment variable kMachineFdVariable, if it names one.
  static std::optional<SharedMachine> attach_inherited();

  SharedMachine(SharedMachine&& other) noexcept;
  SharedMachine& operator=(SharedMachine&& other) noexcept;
  SharedMachine(const SharedMachine&) = delete;
  SharedMachine& operator=(const SharedMachine&) = delete;
  // Unmaps; the descriptor stays open (a program hands it on to the next).
  ~SharedMachine();

  MachineState& state() { return *state_; }
  int fd() const { return fd_; }

 private:
  SharedMachine(int fd, MachineState* state) : fd_(fd), state_(state) {}
  int fd_ = -1;
  MachineState* state_ = nullptr;
};

// The value of kMachineFdVariable as a descriptor number; empty when unset or not a number.
std::optional<int> inherited_machine_fd();

}  // namespace pq
