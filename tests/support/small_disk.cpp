/*
 * Mounts a tmpfs, makes it a full or a read-only disk, and takes it away when the object goes.
 * mount comes first, because it stores the folder that the other steps work on, and filling comes
 * before the read-only remount, because it writes a file. Each step returns nothing on success and
 * a reason on failure.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace pq::test {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it must come straight after the call that failed.
std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

SmallDisk::~SmallDisk() {
  if (!mounted_) return;
  std::error_code ignored;
  const fs::path current = fs::current_path(ignored);
  // A process standing on the disk steps out to the parent first, so that it isn't left in a
  // folder that is no longer mounted.
  if (!ignored && current.string().starts_with(folder_.string())) fs::current_path(folder_.parent_path(), ignored);
  umount2(folder_.c_str(), MNT_DETACH);
}

std::optional<std::string> SmallDisk::mount(const fs::path& folder, const std::string& size) {
  folder_ = folder;
  fs::create_directories(folder_);
  const std::string options = "size=" + size + ",mode=0777";
  if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) return failure("cannot mount a tmpfs");
  // Set only after a successful mount, so the destructor doesn't unmount a plain folder.
  mounted_ = true;
  return std::nullopt;
}

std::optional<std::string> SmallDisk::make_read_only() {
  if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return failure("cannot remount read-only");
  }
  return std::nullopt;
}

std::optional<std::string> SmallDisk::leave_free_pages(unsigned long pages) {
  const std::string filler = (folder_ / "filler.data").string();
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return failure("cannot make the filler");
  const std::string page(kDiskPage, 'f');
  for (;;) {
    struct statvfs room {};
    if (fstatvfs(fd, &room) != 0) break;
    // The room is measured again before each page is written, and filling stops at the first count
    // that is not above `pages`.
    if (room.f_bavail <= pages) break;
    if (write(fd, page.data(), page.size()) != static_cast<ssize_t>(page.size())) break;
  }
  close(fd);
  // The loop also ends on an error or when too little was free from the start, so the result is
  // measured afresh: 2 free pages when 3 were asked for is a failure.
  struct statvfs room {};
  if (statvfs(folder_.c_str(), &room) != 0 || room.f_bavail != pages || room.f_frsize != kDiskPage) {
    return "the disk does not have exactly " + std::to_string(pages) + " free pages of " +
           std::to_string(kDiskPage) + " bytes";
  }
  return std::nullopt;
}

}  // namespace pq::test
