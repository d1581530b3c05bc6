/*
 * Puts the bytes in a hidden file named after the process id, flushes them with fsync, and only
 * then looks for a name. Each candidate passes two tests: name_is_taken looks it up by its DOS
 * parts, then give_name has the kernel refuse a name that exists. Once opened, the hidden file is
 * unlinked on success and failure alike, since after a link it is just a second name for the same
 * data.
 */
#include "console/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dos_names.h"

namespace pq {

namespace {

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  // A write may take only part of the bytes, so the loop goes on from `done`; EINTR is retried.
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

bool name_is_taken(const std::string& folder, const std::string& name) {
  const size_t dot = name.find('.');
  // README has no dot and gets an empty extension; A.TXT splits into A and TXT.
  const DosName dos{name.substr(0, dot), dot == std::string::npos ? "" : name.substr(dot + 1)};
  return find_in_folder(folder, dos).has_value();
}

// Gives the hidden file `hidden` the name `path`, unless something has that name.
bool give_name(const std::string& hidden, const std::string& path) {
  if (::link(hidden.c_str(), path.c_str()) == 0) return true;
  // A file system without hard links still has a rename that refuses to replace.
  if (errno == EEXIST) return false;
  return ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
}

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::optional<std::string> write_new_file(const std::string& folder,
                                          const std::vector<std::string>& names,
                                          const std::string& bytes, std::string* error) {
  // No 8+3 name, so no program sees it while it is written.
  const std::string hidden = folder + "/.pqnew-" + std::to_string(::getpid());
  ::unlink(hidden.c_str());
  const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  // Kept before close, which may change errno.
  const int write_errno = errno;
  ::close(fd);
  std::optional<std::string> kept;
  if (!written) {
    *error = std::strerror(write_errno);
  } else {
    for (const std::string& name : names) {
      if (name_is_taken(folder, name)) continue;
      if (give_name(hidden, folder + "/" + name)) {
        kept = name;
        break;
      }
      // EEXIST means the name was taken after the check above, so the next candidate is tried.
      if (errno != EEXIST) {
        *error = std::strerror(errno);
        break;
      }
    }
    if (!kept && error->empty()) {
      *error = names.empty() ? "no name to give"
                             : names.front() + " to " + names.back() + " are all taken";
    }
  }
  ::unlink(hidden.c_str());
  // The file's own fsync need not cover its folder entry.
  if (kept) sync_folder(folder);
  return kept;
}

}  // namespace pq
