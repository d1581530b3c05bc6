#pragma once
// The launcher's own drive folder, used when no --dir is given: the user's posters live there,
// beside links to the suite's programs, which start one another from the current directory.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
// program is gone is removed. A file of the user's own under a program's name (a poster copied
// in as PQMENU.EXE) is kept under a free name of its own, PQMENU01.PIC and on, and the link comes
// back; `news` gets a line for each such file, for the person.
bool prepare_drive_folder(const std::filesystem::path& drive,
                          const std::filesystem::path& programs_folder, std::string* error,
                          std::vector<std::string>* news = nullptr);

// A folder given with --dir is used as it was set up when it holds any of the programs' DOS
// names, in any case. A plain folder, which holds none, has every program of `programs_folder`
// linked into it, as the launcher's own drive has; the names linked are given (none for a
// folder set up by hand). Empty with `error` set when a link cannot be made.
std::optional<std::vector<std::string>> link_programs_into_plain_folder(
    const std::filesystem::path& folder, const std::filesystem::path& programs_folder,
    std::string* error);

}  // namespace pq
