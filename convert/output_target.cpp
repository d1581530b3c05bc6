#include "convert/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "convert/input_file.h"
#include "host/replacing_file.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

TargetPlace replaced_file(const std::string& given, const std::string& real_path) {
  const fs::path real(real_path);
  TargetPlace place;
  place.path = given;
  place.folder = real.has_parent_path() ? real.parent_path().string() : ".";
  place.host_name = real.filename().string();
  return place;
}

TargetPlace stream(const std::string& given) {
  TargetPlace place;
  place.kind = TargetPlace::Kind::stream;
  place.path = given;
  return place;
}

// /dev/stdout and its kin name the descriptor this process already holds, which is written as
// "-" is: opened again, a pipe or a terminal of another user refuses and a socket cannot be
// opened at all, and a file the shell opened (> or >>) is the shell's to replace or add to.
bool is_standard_output(const struct stat& named) {
  struct stat out {};
  return fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == named.st_dev && out.st_ino == named.st_ino;
}

class ReplacedFileTarget : public OutputTarget {
 public:
  explicit ReplacedFileTarget(const TargetPlace& place) : file_(place.folder, place.host_name) {}
  void write(const char* bytes, size_t count) override { file_.write(bytes, count); }
  void finish() override { file_.commit(); }

 private:
  ReplacingFile file_;
};

class StreamTarget : public OutputTarget {
 public:
  explicit StreamTarget(const TargetPlace& place) {
    if (place.path == "-") {
      fd_ = STDOUT_FILENO;
      return;
    }
    // Never O_CREAT nor O_TRUNC: what is opened here is a device or a FIFO that exists.
    fd_ = open(place.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) fail("open");
    owned_ = true;
    // A regular file put in its place since it was looked at is not written over in place.
    struct stat status {};
    if (fstat(fd_, &status) != 0) fail("fstat");
    if (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
      errno = S_ISDIR(status.st_mode) ? EISDIR : EAGAIN;
      fail("open");
    }
  }
  ~StreamTarget() override {
    if (owned_) close(fd_);
  }
  StreamTarget(const StreamTarget&) = delete;
  StreamTarget& operator=(const StreamTarget&) = delete;

  void write(const char* bytes, size_t count) override {
    while (count > 0) {
      const ssize_t written = ::write(fd_, bytes, count);
      if (written < 0) {
        if (errno == EINTR) continue;
        fail("write");
      }
      bytes += written;
      count -= static_cast<size_t>(written);
    }
  }

  void finish() override {
    if (!owned_) return;
    owned_ = false;
    if (close(fd_) != 0 && errno != EINTR) fail("close");
  }

 private:
  int fd_ = -1;
  bool owned_ = false;
};

}  // namespace

ConvertError write_failure(const std::string& path, int host_errno) {
  return ConvertError{(path == "-" ? "standard output" : shown_path(path)) + ": cannot be written: " +
                      std::strerror(host_errno)};
}

std::variant<TargetPlace, ConvertError> place_of_target(const std::string& path) {
  if (path == "-") return stream(path);
  if (path.empty()) return write_failure(path, ENOENT);
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0) {
    // Nothing there yet: a new file, unless the path ends as a folder's does.
    if (errno != ENOENT) return write_failure(path, errno);
    if (path.back() == '/') return write_failure(path, EISDIR);
    return replaced_file(path, path);
  }
  struct stat named = link;
  if (S_ISLNK(link.st_mode) && stat(path.c_str(), &named) != 0) {
    const int reason = errno;
    char points_to[PATH_MAX] = {};
    const ssize_t length = readlink(path.c_str(), points_to, sizeof points_to - 1);
    ConvertError failure = write_failure(path, reason);
    if (reason == ENOENT && length > 0) {
      failure.message += " (the link names " + std::string(points_to, static_cast<size_t>(length)) + ")";
    }
    return failure;
  }
  if (S_ISDIR(named.st_mode)) return write_failure(path, EISDIR);
  if (is_standard_output(named)) return stream("-");
  if (!S_ISREG(named.st_mode)) return stream(path);
  if (!S_ISLNK(link.st_mode)) return replaced_file(path, path);
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return write_failure(path, errno);
  TargetPlace place = replaced_file(path, real);
  std::free(real);
  return place;
}

std::unique_ptr<OutputTarget> open_target(const TargetPlace& place) {
  if (place.kind == TargetPlace::Kind::stream) return std::make_unique<StreamTarget>(place);
  return std::make_unique<ReplacedFileTarget>(place);
}

std::optional<ConvertError> check_disk_takes(const TargetPlace& place, const std::string& bytes) {
  try {
    ReplacingFile probe(place.folder, place.host_name);
    probe.write(bytes.data(), bytes.size());
    probe.abandon();
  } catch (const std::system_error& failure) {
    return write_failure(place.path, failure.code().value());
  }
  return std::nullopt;
}

}  // namespace pq
