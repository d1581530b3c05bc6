#pragma once
// The host folders that the launcher and its monitors use (the drive, the dump folder), checked
// before anything runs, so that a folder that cannot serve ends the start with one line that
// names the folder and the reason instead of a failure half way through.

#include <filesystem>
#include <optional>
#include <string>

namespace pq {

enum class FolderUse {
  read,   // its files are listed and read
  write,  // files are written into it as well
};

// Why `folder` cannot serve for `use`, as words to follow its path ("is not a folder",
// "cannot be read: Permission denied"); none when it can.
std::optional<std::string> folder_problem(const std::filesystem::path& folder, FolderUse use);

// The same, after making the folder and the folders above it where they are missing.
std::optional<std::string> make_folder(const std::filesystem::path& folder, FolderUse use);

}  // namespace pq
