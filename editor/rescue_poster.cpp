#include "editor/rescue_poster.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/dos_names.h"

namespace pq::editor {

namespace {

constexpr size_t kRecordSize = 128;
constexpr char kEndMark = 26;

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

std::string rescue_name(int number) {
  return std::string("RESCUE") + (number < 10 ? "0" : "") + std::to_string(number) + ".PIC";
}

bool name_is_taken(const std::string& folder, const std::string& name) {
  const DosName dos{name.substr(0, name.find('.')), name.substr(name.find('.') + 1)};
  return find_in_folder(folder, dos).has_value();
}

}  // namespace

std::string poster_file_bytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  bytes += kEndMark;
  bytes.resize((bytes.size() + kRecordSize - 1) / kRecordSize * kRecordSize, kEndMark);
  return bytes;
}

std::optional<std::string> keep_rescue_poster(const std::string& folder, const std::string& bytes,
                                              std::string* error) {
  // No 8+3 name, so no program sees it while it is written.
  const std::string hidden = folder + "/.pqrescue-" + std::to_string(::getpid());
  ::unlink(hidden.c_str());
  const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  const int write_errno = errno;
  ::close(fd);
  std::optional<std::string> kept;
  if (!written) {
    *error = std::strerror(write_errno);
  } else {
    for (int number = 1; number <= 99 && !kept; ++number) {
      const std::string name = rescue_name(number);
      if (name_is_taken(folder, name)) continue;
      const std::string path = folder + "/" + name;
      // A file system without hard links still has a rename that refuses to replace.
      if (::link(hidden.c_str(), path.c_str()) == 0 ||
          (errno != EEXIST &&
           ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)) {
        kept = name;
      } else if (errno != EEXIST) {
        *error = std::strerror(errno);
        break;
      }
    }
    if (!kept && error->empty()) *error = "RESCUE01.PIC to RESCUE99.PIC are all taken";
  }
  ::unlink(hidden.c_str());
  if (kept) {
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
      ::fsync(folder_fd);
      ::close(folder_fd);
    }
  }
  return kept;
}

}  // namespace pq::editor
