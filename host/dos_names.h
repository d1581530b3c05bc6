#pragma once
// DOS file names on the virtual disk, whose current directory is a host folder.
//
// DOS knows a file by an 8+3 name. A host file whose name is no valid 8+3 name is invisible to
// the programs; lookups ignore letter case as DOS does.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace pq {

struct DosName {
  std::string name;       // 1 to 8 characters, case as typed
  std::string extension;  // 0 to 3 characters, case as typed
};

// Whether DOS's parser takes the character in a program's name: letters, digits, the signs
// !#$%&'()-@^_`{} and ~, and the codes from 128 up.
bool is_dos_name_character(unsigned char c);

// Whether a file's 8+3 name may hold the character: any code from 32 up (a blank too, inside
// the name) but the path separators "/" and "\", the drive's ":", the "." of the extension and
// the wildcards "*" and "?", which would make the name a pattern. That keeps a typed name from
// ever reaching outside its folder.
bool is_file_name_character(unsigned char c);

// DOS folds only the ASCII letters; bytes from 128 up stay as they are.
char dos_upper_case(char c);

// Host names are UTF-8, DOS names code page 437: a host file name spells its DOS name's codes
// as the characters code page 437 shows for them (code 144 is "É", 127 the house "⌂").

// The host file name of an 8+3 name: "NAME.EXT", or "NAME" without an extension.
std::string host_file_name(const DosName& name);

// The 8+3 name a host file is seen by, if it has one: 1 to 8 and 0 to 3 characters that code
// page 437 has and a file name may hold, neither part ending in a blank.
std::optional<DosName> dos_name_of_host_file(std::string_view host_name);

bool same_dos_name(const DosName& a, const DosName& b);

struct VisibleFile {
  DosName name;      // as the host spells it
  std::string path;  // folder and host name
};

// The ordinary files of `folder` that have a valid 8+3 name, in the byte order of their host
// names, since the host has no directory order of its own. A folder that cannot be read (to its
// end) sets `error`.
std::vector<VisibleFile> visible_files(const std::string& folder, std::error_code& error);

// The first of visible_files whose 8+3 name equals `name` without regard to case, if there is
// one; only the entries of that name are looked at more closely, so a lookup in a folder of
// links costs no look at each. A folder that cannot be read (to its end) sets `error`, and the
// answer is what was read of it.
std::optional<VisibleFile> visible_file_named(const std::string& folder, const DosName& name,
                                              std::error_code& error);

// Reads a program name as DOS's file-name parser does for a program start: a wildcard ("*" or
// "?"), an invalid drive, no name part or a character DOS refuses in names gives no name. A name
// without extension gets "EXE".
std::optional<DosName> parse_program_name(std::string_view typed);

// The host path of the file in `folder` whose 8+3 name equals `name` without regard to case,
// if there is one.
std::optional<std::string> find_in_folder(const std::string& folder, const DosName& name);

}  // namespace pq
