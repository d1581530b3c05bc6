#pragma once
// The drives of the virtual disk. C: is the current directory of the program (the launcher's
// drive folder). Another letter exists only when the launcher mounted a host folder for it;
// the mounts travel down the chain in the environment, one variable per letter, so that every
// program of the chain sees the same drives.

#include <map>
#include <optional>
#include <string>

namespace pq {

inline constexpr char kCurrentDrive = 'C';
// Followed by the drive letter: PIXELQUILTER_DRIVE_D=/home/me/posters.
inline constexpr const char* kDriveVariablePrefix = "PIXELQUILTER_DRIVE_";

// Whether a letter names a drive at all (A to Y, either case).
bool is_drive_letter(char letter);

// The host folder of drive `letter` (upper case), if the machine has that drive.
std::optional<std::string> drive_folder(char letter);

// Sets this process's environment so that the programs it starts see exactly these mounts
// (absolute folders by upper-case letter) and none inherited from elsewhere.
void publish_drive_mounts(const std::map<char, std::string>& mounts);

}  // namespace pq
