#include "host/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace pq {
namespace {

// ".pqsave-PID-N": the leading dot makes it no 8+3 name, and the process id tells a leftover of
// a killed save from the save of a program that is running now.
constexpr std::string_view kHiddenPrefix = ".pqsave-";

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string hidden_name() {
  static std::atomic<unsigned> serial{0};
  return std::string(kHiddenPrefix) + std::to_string(getpid()) + "-" + std::to_string(serial++);
}

void sync_folder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("open folder");
  int result = fsync(fd);
  int saved = errno;
  close(fd);
  // A file system that cannot sync folders (EINVAL) has nothing to sync there.
  if (result != 0 && saved != EINVAL) {
    errno = saved;
    fail("fsync folder");
  }
}

// The process id in a hidden name, or 0 when the name is none of ours.
pid_t saving_process(const std::string& name) {
  if (!name.starts_with(kHiddenPrefix)) return 0;
  const char* digits = name.c_str() + kHiddenPrefix.size();
  char* end = nullptr;
  long pid = std::strtol(digits, &end, 10);
  if (end == digits || *end != '-' || pid <= 0) return 0;
  return static_cast<pid_t>(pid);
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& folder, const std::string& host_name)
    : folder_(folder), target_path_(folder + "/" + host_name), hidden_path_(folder + "/" + hidden_name()) {
  fd_ = open(hidden_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) fail("create");
  // A replaced file keeps its permissions.
  struct stat old_file;
  if (stat(target_path_.c_str(), &old_file) == 0) fchmod(fd_, old_file.st_mode & 07777);
}

ReplacingFile::~ReplacingFile() { abandon(); }

void ReplacingFile::write(const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = ::write(fd_, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    bytes += written;
    count -= static_cast<size_t>(written);
  }
}

void ReplacingFile::commit() {
  if (fsync(fd_) != 0) fail("fsync");
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    int saved = errno;
    unlink(hidden_path_.c_str());
    errno = saved;
    fail("close");
  }
  if (rename(hidden_path_.c_str(), target_path_.c_str()) != 0) {
    int saved = errno;
    unlink(hidden_path_.c_str());
    errno = saved;
    fail("rename");
  }
  hidden_path_.clear();
  sync_folder(folder_);
}

void ReplacingFile::abandon() noexcept {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!hidden_path_.empty()) {
    unlink(hidden_path_.c_str());
    hidden_path_.clear();
  }
}

void remove_save_leftovers(const std::string& folder) noexcept {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator entries(folder, error); !error && entries != fs::directory_iterator();
       entries.increment(error)) {
    pid_t pid = saving_process(entries->path().filename().string());
    if (pid == 0) continue;
    if (kill(pid, 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      fs::remove(entries->path(), ignored);
    }
  }
}

}  // namespace pq
