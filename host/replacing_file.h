#pragma once
// A file that replaces another only once it is complete. It is written beside the file it
// replaces under a hidden name (one that is no 8+3 name, so no program sees it) and renamed
// over that file when it is committed, after its bytes are on the disk. A save that fails, or
// a process killed during it, leaves the folder as it was: the old file, or none. What a killed
// save left behind is removed by `remove_save_leftovers`.
//
// Only an ordinary file is replaced, or the file a link points to (the link stays); a name
// taken by anything else is refused when the file is made, before anything is written.
//
// Where the file system can reserve space, the bytes are copied into a shared mapping of the
// file rather than written one call each: space is reserved ahead, as much again as the file
// holds, or where that much is not free a block at a time as a write first needs it, so a full
// disk still fails the write that did not fit, and the bytes of every whole write are in the
// file (the page cache) at once, as after a write call, even if the process is killed.
// Elsewhere they are written.
//
// Failures throw std::system_error with the host's errno.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace pq {

class ReplacingFile {
 public:
  // Creates the hidden file in `folder`; `host_name` is the name it gets when committed.
  ReplacingFile(const std::string& folder, const std::string& host_name);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void write(const char* bytes, size_t count);
  // Synced, closed and renamed over the file it replaces; the folder is synced too, so that the
  // new name survives a crash, but once renamed the file is in place, and a folder that cannot
  // be synced fails nothing.
  void commit();
  // Closed and removed; the file it was to replace is untouched. Never fails.
  void abandon() noexcept;
  // For a save cut short. When it replaces no file there is no old one to keep whole, and what
  // was written is all there is of the new one: the bytes of every whole `write` are kept under
  // the name (unless a file has taken it meanwhile). A save that replaces a file is abandoned.
  // Never fails.
  void keep_what_was_written() noexcept;

 private:
  void find_what_is_replaced();
  bool copy_into_mapping(const char* bytes, size_t count);
  void reserve(off_t end);
  void unmap() noexcept;

  std::string folder_;
  std::string target_path_;
  std::string hidden_path_;
  int fd_ = -1;
  bool replaces_file_ = false;
  off_t written_ = 0;  // the bytes of the whole writes
  bool can_reserve_ = true;
  off_t block_size_ = 4096;
  off_t reserved_ = 0;  // the file's size, all of it reserved
  bool refused_ahead_ = false;  // a reservation ahead failed, perhaps after it made the file longer
  char* mapping_ = nullptr;
  size_t mapped_ = 0;
};

// Removes the hidden files of saves whose process no longer runs. Never fails.
void remove_save_leftovers(const std::string& folder) noexcept;

}  // namespace pq
