#pragma once
// DOS file names on the virtual disk, whose current directory is a host folder.
//
// DOS knows a file by an 8+3 name. A host file whose name is no valid 8+3 name is invisible to
// the programs; lookups ignore letter case as DOS does.

#include <optional>
#include <string>
#include <string_view>

namespace pq {

struct DosName {
  std::string name;       // 1 to 8 characters, case as typed
  std::string extension;  // 0 to 3 characters, case as typed
};

// Reads a program name as DOS's file-name parser does for a program start: a wildcard ("*" or
// "?"), an invalid drive, no name part or a character DOS refuses in names gives no name. A name
// without extension gets "EXE".
std::optional<DosName> parse_program_name(std::string_view typed);

// The host path of the file in `folder` whose 8+3 name equals `name` without regard to case,
// if there is one.
std::optional<std::string> find_in_folder(const std::string& folder, const DosName& name);

}  // namespace pq
