#include "machine/shared_machine.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "machine/machine.h"

namespace pq {
namespace {

MachineState* map_machine(int fd) {
  void* address = mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return address == MAP_FAILED ? nullptr : static_cast<MachineState*>(address);
}

void set_error(std::string* error, const char* what) {
  if (error) *error = std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::optional<SharedMachine> SharedMachine::create(std::string* error) {
  // Sealed against resizing: a program that truncated the file would make every other process
  // of the machine fault on its next access.
  int fd = memfd_create("pixelquilter-machine", MFD_ALLOW_SEALING);
  if (fd < 0) {
    set_error(error, "memfd_create");
    return std::nullopt;
  }
  if (ftruncate(fd, sizeof(MachineState)) != 0) {
    set_error(error, "ftruncate");
    close(fd);
    return std::nullopt;
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
  MachineState* state = map_machine(fd);
  if (!state) {
    set_error(error, "mmap");
    close(fd);
    return std::nullopt;
  }
  power_on(*state);
  return SharedMachine(fd, state);
}

std::optional<SharedMachine> SharedMachine::attach(int fd) {
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) return std::nullopt;
  if (!S_ISREG(status.st_mode) || status.st_size != static_cast<off_t>(sizeof(MachineState))) {
    return std::nullopt;
  }
  MachineState* state = map_machine(fd);
  if (!state) return std::nullopt;
  if (state->magic != kMachineMagic || state->layout_version != kMachineLayoutVersion) {
    munmap(state, sizeof(MachineState));
    return std::nullopt;
  }
  return SharedMachine(fd, state);
}

std::optional<SharedMachine> SharedMachine::attach_inherited() {
  std::optional<int> fd = inherited_machine_fd();
  if (!fd) return std::nullopt;
  return attach(*fd);
}

SharedMachine::SharedMachine(SharedMachine&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(std::exchange(other.state_, nullptr)) {}

SharedMachine& SharedMachine::operator=(SharedMachine&& other) noexcept {
  if (this != &other) {
    if (state_) munmap(state_, sizeof(MachineState));
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

SharedMachine::~SharedMachine() {
  if (state_) munmap(state_, sizeof(MachineState));
}

std::optional<int> inherited_machine_fd() {
  const char* value = std::getenv(kMachineFdVariable);
  if (!value || !*value) return std::nullopt;
  std::string_view text(value);
  int fd = -1;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (failure != std::errc() || end != text.data() + text.size() || fd < 0) return std::nullopt;
  return fd;
}

}  // namespace pq
