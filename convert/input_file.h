#pragma once
// What the converter reads: a file by its path, or standard input for "-". Read failures keep
// the host's errno, so that they are told in the host's words.

#include <cstddef>
#include <optional>
#include <string>

#include "convert/convert_error.h"

namespace pq {

// The path as messages name it: "standard input" for "-" (output_target.h says "standard
// output"), quotes for an empty path.
std::string shown_path(const std::string& path);

class InputFile {
 public:
  // Opens `path` ("-" is standard input); a folder or a path the host refuses is an error.
  static std::optional<ConvertError> open(const std::string& path, std::optional<InputFile>* opened);
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;

  // Up to `count` bytes; 0 at the end and after a failure, which `failed` then tells.
  size_t read(void* bytes, size_t count);
  bool failed() const { return errno_ != 0; }
  // "PATH: cannot be read: <the host's reason>".
  ConvertError failure() const;

  const std::string& path() const { return path_; }

 private:
  InputFile(std::string path, int fd, bool owned) : path_(std::move(path)), fd_(fd), owned_(owned) {}

  std::string path_;
  int fd_ = -1;
  bool owned_ = false;
  int errno_ = 0;
};

// "PATH: cannot be read: <strerror>".
ConvertError read_failure(const std::string& path, int host_errno);

}  // namespace pq
