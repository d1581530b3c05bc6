/*
 * Makes, maps and checks the memory file that holds one MachineState. Creating sizes the file,
 * seals it, maps it and powers the machine on; attaching maps a given descriptor and accepts it
 * only once its size, magic, layout version and fields have passed. A SharedMachine unmaps its
 * memory when it goes, but leaves the descriptor open.
 */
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
#include "machine/video_modes.h"

namespace pq {
namespace {

MachineState* map_machine(int fd) {
  // MAP_SHARED carries writes to the other processes that map the file. The file must already have
  // its full size: touching a page past its end raises SIGBUS.
  void* address = mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return address == MAP_FAILED ? nullptr : static_cast<MachineState*>(address);
}

// Whether every field that something indexes by or switches on holds a value this layout
// knows. The other side of a machine keeps them so; a machine that was not is not used at all,
// since nothing in it can be trusted.
bool fields_in_range(const MachineState& machine) {
  const VideoState& video = machine.video;
  if (static_cast<uint8_t>(video.mode) > static_cast<uint8_t>(VideoMode::graphics640)) return false;
  if (video.cursor_row < 1 || video.cursor_row > kTextRows) return false;
  // The width depends on the mode, so the mode is checked first: column 41 passes in an 80-column
  // mode but not in text40.
  if (video.cursor_column < 1 || video.cursor_column > text_width_of(video.mode)) return false;
  const KeyboardState& keyboard = machine.keyboard;
  if (keyboard.head.load() > kInputTailMask) return false;
  if ((keyboard.input.load() & ~(kInputTailMask | kInputBreak)) != 0) return false;
  if (static_cast<uint8_t>(machine.speaker.kind) > static_cast<uint8_t>(ToneKind::refusal)) return false;
  const PrinterState& printer = machine.printer;
  if (static_cast<uint8_t>(printer.sink) > static_cast<uint8_t>(PrinterSink::spool)) return false;
  if (static_cast<uint8_t>(printer.fault) > static_cast<uint8_t>(PrinterFault::paper)) return false;
  // Without a terminator inside the array, reading the path as a string would run on past it.
  return std::memchr(printer.path, '\0', sizeof printer.path) != nullptr;
}

// Reads errno, so it has to be called before close, which could overwrite the reason.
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
  // Sealing follows ftruncate because F_SEAL_GROW would refuse the growth from zero bytes.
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
  // Magic and version are tested before the fields, which have meaning only in this layout. A
  // refusal unmaps the memory and leaves fd open.
  if (state->magic != kMachineMagic || state->layout_version != kMachineLayoutVersion ||
      !fields_in_range(*state)) {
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

// The source is left with -1 and null, so its destructor unmaps nothing; state() must not be
// called on it afterwards.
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
  // The whole value must be one number from 0 up: "7" gives 7, while "7x" stops early, "-1" is
  // negative and a number too large for int sets failure.
  if (failure != std::errc() || end != text.data() + text.size() || fd < 0) return std::nullopt;
  return fd;
}

}  // namespace pq
