#pragma once
// Where the converter writes, decided by what the path names before anything is written:
//
//   a regular file, or none yet   replaced whole: written beside it and renamed over it once
//                                 complete (host/replacing_file), so a failure leaves the old
//   a link to a regular file      the file it names, replaced the same way, its mode kept; the
//                                 link stays
//   "-", a device, a FIFO         written straight through, as a shell's > would; a path that
//                                 names this process's standard output (/dev/stdout) is "-"
//   a folder                      refused with the system's reason; so is a link that leads
//                                 nowhere, and any path the host refuses
//
// Failures are told in the host's words, naming the path as given.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "convert/convert_error.h"

namespace pq {

struct TargetPlace {
  enum class Kind { replaced_file, stream };
  Kind kind = Kind::replaced_file;
  std::string path;       // as given
  std::string folder;     // of the file replaced
  std::string host_name;  // of the file replaced, in `folder`
};

std::variant<TargetPlace, ConvertError> place_of_target(const std::string& path);

// "PATH: cannot be written: <strerror>".
ConvertError write_failure(const std::string& path, int host_errno);

// Bytes to a target; write and finish throw std::system_error with the host's errno.
class OutputTarget {
 public:
  virtual ~OutputTarget() = default;
  virtual void write(const char* bytes, size_t count) = 0;
  // Complete: the replaced file renamed into place, or everything handed to the stream.
  virtual void finish() = 0;
};

std::unique_ptr<OutputTarget> open_target(const TargetPlace& place);

// Whether the replaced file's folder and disk take these bytes there, in the host's words: a
// hidden file is made beside the target with them and removed again. For a writer that tells
// its own failures in other words (the console's disk output), so that what fails is told by
// the host first.
std::optional<ConvertError> check_disk_takes(const TargetPlace& place, const std::string& bytes);

}  // namespace pq
