#include "monitor/host_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace pq {

namespace fs = std::filesystem;

std::optional<std::string> folder_problem(const fs::path& folder, FolderUse use) {
  std::error_code failure;
  fs::file_status status = fs::status(folder, failure);
  if (status.type() == fs::file_type::not_found) return "no such folder";
  if (failure) return "cannot be read: " + failure.message();
  if (!fs::is_directory(status)) return "is not a folder";
  // Listing needs read permission, and opening the files in it search permission.
  if (access(folder.c_str(), R_OK | X_OK) != 0) {
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  if (use == FolderUse::write && access(folder.c_str(), W_OK) != 0) {
    return std::string("cannot be written: ") + std::strerror(errno);
  }
  return std::nullopt;
}

std::optional<std::string> make_folder(const fs::path& folder, FolderUse use) {
  std::error_code made;
  fs::create_directories(folder, made);
  std::error_code ignored;
  // A path that is there but no folder is better told as that than by the system's text.
  if (made && !fs::exists(folder, ignored)) return "cannot be made: " + made.message();
  return folder_problem(folder, use);
}

}  // namespace pq
