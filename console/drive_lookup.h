#pragma once
// Finding files on the drives of the virtual disk, with the host's failures as error numbers.

#include <optional>
#include <string>
#include <vector>

#include "host/dos_names.h"

namespace pq {

// The host folder of a drive; a letter without one is 71, a drive whose door is open.
std::string folder_of_drive(char drive);
// The visible files of a drive's folder, in name order; a folder that cannot be read raises.
std::vector<VisibleFile> files_on(const std::string& folder);
std::optional<VisibleFile> find_file(const std::string& folder, const DosName& name);

}  // namespace pq
