/*
 * Reads from a descriptor and remembers the first failure, so a caller can read until 0 and ask
 * failed afterwards. An InputFile closes the descriptor it opened, but leaves standard input open.
 */
#include "convert/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pq {

std::string shown_path(const std::string& path) {
  if (path == "-") return "standard input";
  if (path.empty()) return "\"\"";
  return path;
}

ConvertError read_failure(const std::string& path, int host_errno) {
  return ConvertError{shown_path(path) + ": cannot be read: " + std::strerror(host_errno)};
}

std::optional<ConvertError> InputFile::open(const std::string& path, std::optional<InputFile>* opened) {
  if (path == "-") {
    opened->emplace(InputFile(path, STDIN_FILENO, false));
    return std::nullopt;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return read_failure(path, errno);
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    // A folder can be opened for reading, so it is refused here. The reason is saved first because
    // close may change errno.
    const int reason = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    return read_failure(path, reason);
  }
  opened->emplace(InputFile(path, fd, true));
  return std::nullopt;
}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), owned_(other.owned_), errno_(other.errno_) {
  // Otherwise the temporary that open moves from would close the descriptor still in use.
  other.owned_ = false;
}

InputFile::~InputFile() {
  if (owned_) ::close(fd_);
}

size_t InputFile::read(void* bytes, size_t count) {
  if (errno_ != 0) return 0;
  for (;;) {
    const ssize_t got = ::read(fd_, bytes, count);
    if (got >= 0) return static_cast<size_t>(got);
    // A signal interrupted the read before any data came; it is tried again.
    if (errno == EINTR) continue;
    errno_ = errno;
    return 0;
  }
}

ConvertError InputFile::failure() const { return read_failure(path_, errno_); }

}  // namespace pq
