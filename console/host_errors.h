#pragma once
// The host's failures as the console's error numbers. The host reports trouble with an errno;
// a DOS program knows only the numbered errors of its runtime and the disk's critical errors.

#include <system_error>

namespace pq {

// What the console was doing when the host refused.
enum class DiskAction {
  create,  // making a new file (or the hidden file of a save)
  write,   // writing, syncing or renaming a file being saved
  read,    // opening or reading a file, reading a folder
};

int error_number_for(int host_errno, DiskAction action);

// Throws the ConsoleError for a host failure.
[[noreturn]] void raise_host_error(const std::system_error& failure, DiskAction action);

}  // namespace pq
