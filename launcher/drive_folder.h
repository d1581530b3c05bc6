#pragma once
// The launcher's own drive folder, used when no --dir is given: the user's posters live there,
// beside links to the suite's programs, which start one another from the current directory.

#include <filesystem>
#include <optional>
#include <string>

#include "host/suite_layout.h"

namespace pq {

// $XDG_DATA_HOME/pixelquilter/drive when that is an absolute path, else
// $HOME/.local/share/pixelquilter/drive; none without either.
std::optional<std::filesystem::path> default_drive_folder(const char* xdg_data_home,
                                                          const char* home);

// The same for this process's environment.
std::optional<std::filesystem::path> default_drive_folder();

// Creates `drive` when it is missing and links each suite program found in `programs_folder`
// into it. A link of that name that points elsewhere or nowhere is replaced; a link whose
// program is gone is removed; a file of the user's own is never touched.
bool prepare_drive_folder(const std::filesystem::path& drive,
                          const std::filesystem::path& programs_folder, std::string* error);

}  // namespace pq
