#include "host/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace pq {
namespace {

// ".pqsave-PID-N": the leading dot makes it no 8+3 name, and the process id tells a leftover of
// a killed save from the save of a program that is running now.
constexpr std::string_view kHiddenPrefix = ".pqsave-";

// The first window onto the file: room for the greatest poster the editor draws.
constexpr off_t kFirstWindow = off_t{1} << 16;
// The first space reserved: a full canvas of 133 x 200 blocks with little to spare, since what
// is given back at the commit costs a truncation of the blocks beyond.
constexpr off_t kFirstReservation = off_t{1} << 15;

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
pid_t saving_process(const char* name) {
  if (!std::string_view(name).starts_with(kHiddenPrefix)) return 0;
  const char* digits = name + kHiddenPrefix.size();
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
  // Read as well as write, since a shared mapping that is written must be readable.
  fd_ = open(hidden_path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) fail("create");
  struct stat made;
  if (fstat(fd_, &made) == 0 && made.st_blksize > 0) block_size_ = made.st_blksize;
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
  if (can_reserve_ && copy_into_mapping(bytes, count)) {
    written_ += static_cast<off_t>(count);
    return;
  }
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

// False where the space cannot be reserved or the file not mapped: from then on the bytes are
// written, behind those copied so far.
bool ReplacingFile::copy_into_mapping(const char* bytes, size_t count) {
  const off_t end = written_ + static_cast<off_t>(count);
  if (end > reserved_) reserve(end);
  if (can_reserve_ && static_cast<size_t>(end) > mapped_) {
    // The window onto the file grows by doubling, so a long file is mapped a few times only.
    size_t window = mapped_ == 0 ? static_cast<size_t>(kFirstWindow) : mapped_ * 2;
    while (window < static_cast<size_t>(end)) window *= 2;
    void* mapping = mapped_ == 0 ? mmap(nullptr, window, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0)
                                 : mremap(mapping_, mapped_, window, MREMAP_MAYMOVE);
    if (mapping == MAP_FAILED) {
      unmap();
      can_reserve_ = false;
    } else {
      mapping_ = static_cast<char*>(mapping);
      mapped_ = window;
    }
  }
  if (!can_reserve_) {
    if (lseek(fd_, written_, SEEK_SET) < 0) fail("lseek");
    return false;
  }
  std::memcpy(mapping_ + written_, bytes, count);
  return true;
}

// Space is reserved ahead in one call, as much again as the file holds (at first 32 KB), so
// that a poster takes one call. Where that much is not free, a block at a time, each as the
// bytes first reach it: a disk that fills refuses the write that needed the block, as a plain
// write would. What is reserved beyond the bytes written is given back at the commit.
void ReplacingFile::reserve(off_t end) {
  const off_t ahead = std::max<off_t>(kFirstReservation, reserved_);
  const off_t wanted = std::max((end + block_size_ - 1) / block_size_ * block_size_, reserved_ + ahead);
  if (fallocate(fd_, 0, reserved_, wanted - reserved_) == 0) {
    reserved_ = wanted;
    return;
  }
  // A reservation refused part-way may have made the file longer than what it reserved.
  refused_ahead_ = true;
  while (reserved_ < end) {
    const off_t block_end = (reserved_ / block_size_ + 1) * block_size_;
    if (fallocate(fd_, 0, reserved_, block_end - reserved_) == 0) {
      reserved_ = block_end;
    } else if (errno == EOPNOTSUPP || errno == ENOSYS) {
      unmap();
      can_reserve_ = false;
      return;
    } else if (errno != EINTR) {
      fail("write");
    }
  }
}

void ReplacingFile::unmap() noexcept {
  if (mapping_ != nullptr) munmap(mapping_, mapped_);
  mapping_ = nullptr;
  mapped_ = 0;
}

void ReplacingFile::commit() {
  unmap();
  // The last block reserved holds more than was written.
  if ((reserved_ > written_ || refused_ahead_) && ftruncate(fd_, written_) != 0) fail("write");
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
  unmap();
  if (replaces_file_ || fd_ < 0) {
    abandon();
    return;
  }
  // A write cut short leaves a part behind the last whole one, and a reserved block more.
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
  unmap();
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
  // Every save looks, so the folder is read with the C library's calls, and a name costs a
  // compare unless it is one of ours.
  DIR* entries = opendir(folder.c_str());
  if (entries == nullptr) return;
  while (const dirent* entry = readdir(entries)) {
    const pid_t pid = saving_process(entry->d_name);
    if (pid == 0) continue;
    if (kill(pid, 0) != 0 && errno == ESRCH) unlinkat(dirfd(entries), entry->d_name, 0);
  }
  closedir(entries);
}

}  // namespace pq
