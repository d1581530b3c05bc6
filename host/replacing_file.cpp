#include "host/replacing_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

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

[[noreturn]] void refuse(int error) {
  throw std::system_error(error, std::generic_category(), "not a file");
}

std::string hidden_name() {
  static std::atomic<unsigned> serial{0};
  return std::string(kHiddenPrefix) + std::to_string(getpid()) + "-" + std::to_string(serial++);
}

// Makes a new name in the folder survive a crash. By then the file is in place under its name:
// a folder that cannot be synced takes nothing from it, and is no failed save.
void sync_folder(const std::string& folder) noexcept {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Gives the hidden file its name unless something has taken the name meanwhile.
bool rename_without_replacing(const std::string& from, const std::string& to) noexcept {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A file system that cannot rename so can still link.
  if (errno != EINVAL || link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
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
    : folder_(folder), target_path_(folder + "/" + host_name) {
  find_what_is_replaced();
  hidden_path_ = folder_ + "/" + hidden_name();
  fd_ = open(hidden_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) fail("create");
  // A replaced file keeps its permissions.
  struct stat old_file;
  if (replaces_file_ && stat(target_path_.c_str(), &old_file) == 0) fchmod(fd_, old_file.st_mode & 07777);
}

// Only an ordinary file is replaced, or a link to one, whose file is then replaced where it
// stands and the link kept; a name taken by anything else (a folder, a device, a link to such or
// to nothing) cannot be made a file, and is refused before anything is written.
void ReplacingFile::find_what_is_replaced() {
  struct stat name;
  if (lstat(target_path_.c_str(), &name) != 0) {
    if (errno != ENOENT) fail("lstat");
    return;
  }
  if (S_ISLNK(name.st_mode)) {
    struct stat linked;
    if (stat(target_path_.c_str(), &linked) != 0 || !S_ISREG(linked.st_mode)) refuse(EEXIST);
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(target_path_, error);
    if (error) refuse(error.value());
    target_path_ = file.string();
    // The hidden file goes beside the file, since only there can it be renamed over it.
    folder_ = file.parent_path().string();
    remove_save_leftovers(folder_);
  } else if (!S_ISREG(name.st_mode)) {
    refuse(S_ISDIR(name.st_mode) ? EISDIR : EEXIST);
  }
  replaces_file_ = true;
}

ReplacingFile::~ReplacingFile() { abandon(); }

void ReplacingFile::write(const char* bytes, size_t count) {
  const size_t whole = count;
  while (count > 0) {
    ssize_t written = ::write(fd_, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  written_ += static_cast<off_t>(whole);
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

void ReplacingFile::keep_what_was_written() noexcept {
  if (replaces_file_ || fd_ < 0) {
    abandon();
    return;
  }
  // A write cut short leaves a part behind the last whole one.
  if (ftruncate(fd_, written_) != 0 || fsync(fd_) != 0) {
    abandon();
    return;
  }
  close(fd_);
  fd_ = -1;
  if (!rename_without_replacing(hidden_path_, target_path_)) unlink(hidden_path_.c_str());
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
