/*
 * Keeps the drive table in environment variables: publish_drive_mounts writes it and drive_folder
 * reads it back, with C: fixed as the current directory.
 */
#include "host/disk_drives.h"

#include <cstdlib>

namespace pq {
namespace {

std::string variable_of(char letter) { return std::string(kDriveVariablePrefix) + letter; }

}  // namespace

bool is_drive_letter(char letter) {
  return (letter >= 'A' && letter <= 'Y') || (letter >= 'a' && letter <= 'y');
}

std::optional<std::string> drive_folder(char letter) {
  if (letter == kCurrentDrive) return std::string(".");
  const char* mounted = std::getenv(variable_of(letter).c_str());
  // A variable set to nothing counts as no drive.
  if (mounted == nullptr || *mounted == '\0') return std::nullopt;
  return std::string(mounted);
}

void publish_drive_mounts(const std::map<char, std::string>& mounts) {
  // Clearing all letters first drops an inherited drive that is missing from `mounts`.
  for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv(variable_of(letter).c_str());
  for (const auto& [letter, folder] : mounts) {
    if (letter != kCurrentDrive) setenv(variable_of(letter).c_str(), folder.c_str(), 1);
  }
}

}  // namespace pq
