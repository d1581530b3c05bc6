#include "launcher/drive_folder.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "host/dos_names.h"
#include "host/program_loader.h"
#include "monitor/host_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

std::string upper_case(std::string text) {
  for (char& c : text) c = dos_upper_case(c);
  return text;
}

// A folder's entries, each with its name in upper case: listed once for all the programs'
// names, since a start looks up three of them.
struct FolderEntry {
  std::string upper_name;
  fs::path path;
};
std::vector<FolderEntry> entries_of(const fs::path& folder) {
  std::vector<FolderEntry> entries;
  std::error_code failure;
  for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end;
       entry.increment(failure)) {
    entries.push_back(FolderEntry{upper_case(entry->path().filename().string()), entry->path()});
  }
  return entries;
}

// The entries whose names are `name` but for letter case.
std::vector<fs::path> entries_named(const std::vector<FolderEntry>& entries, const std::string& name) {
  std::vector<fs::path> found;
  for (const FolderEntry& entry : entries) {
    if (entry.upper_name == name) found.push_back(entry.path);
  }
  return found;
}

std::vector<fs::path> entries_named(const fs::path& folder, const std::string& name) {
  return entries_named(entries_of(folder), name);
}

// Moves the user's file `file` out of a program's way to the first free NAMEnn.PIC (the
// program's name part, nn from 01), never over anything: the name is checked for every case,
// and the rename itself refuses a file that appeared meanwhile.
std::optional<fs::path> keep_out_of_the_way(const fs::path& file, const std::string& program_name,
                                            std::string* error) {
  const fs::path folder = file.parent_path();
  const std::string stem = program_name.substr(0, program_name.find('.'));
  for (int number = 1; number <= 99; ++number) {
    const std::string kept = stem + (number < 10 ? "0" : "") + std::to_string(number) + ".PIC";
    if (!entries_named(folder, kept).empty()) continue;
    const fs::path target = folder / kept;
    if (renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return target;
    }
    if (errno != EEXIST) {
      *error = "cannot move " + file.string() + " out of the program's way: " + std::strerror(errno);
      return std::nullopt;
    }
  }
  *error = "cannot move " + file.string() + " out of the program's way: " + stem +
           "01.PIC to " + stem + "99.PIC are all taken";
  return std::nullopt;
}

// `entries` is the drive folder's listing; what links the other programs change in it is no
// entry of this one's name.
bool link_program(const fs::path& link, const fs::path& program,
                  const std::vector<FolderEntry>& entries, std::string* error,
                  std::vector<std::string>* news) {
  std::error_code failure;
  bool program_exists = fs::is_regular_file(program, failure);
  const std::string name = link.filename().string();
  bool linked = false;
  for (const fs::path& entry : entries_named(entries, name)) {
    fs::file_status status = fs::symlink_status(entry, failure);
    if (fs::is_symlink(status)) {
      if (program_exists && entry == link && fs::read_symlink(link, failure) == program) {
        linked = true;
      } else {
        fs::remove(entry, failure);
      }
    } else if (!program_exists) {
      continue;  // no program to bring back, so the file stays where it is
    } else if (!fs::is_regular_file(status) ||
               !is_suite_program(entry.string(), program.parent_path())) {
      std::optional<fs::path> kept = keep_out_of_the_way(entry, name, error);
      if (!kept) return false;
      if (news) {
        news->push_back(entry.string() + " was not the program but a file of its own; it is kept as " +
                        kept->string() + ", and " + name + " is the program again");
      }
    } else {
      linked = true;  // a copy of the program itself
    }
  }
  if (linked || !program_exists) return true;
  fs::create_symlink(program, link, failure);
  if (failure) {
    *error = "cannot link " + link.string() + " to " + program.string() + ": " + failure.message();
    return false;
  }
  return true;
}

}  // namespace

std::optional<fs::path> default_drive_folder(const char* xdg_data_home, const char* home) {
  if (xdg_data_home && fs::path(xdg_data_home).is_absolute()) {
    return fs::path(xdg_data_home) / "pixelquilter" / "drive";
  }
  if (home && *home) return fs::path(home) / ".local" / "share" / "pixelquilter" / "drive";
  return std::nullopt;
}

std::optional<fs::path> default_drive_folder() {
  return default_drive_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

bool prepare_drive_folder(const fs::path& drive, const fs::path& programs_folder,
                          std::string* error, std::vector<std::string>* news) {
  // The programs are linked into it, and the user's posters are written there.
  if (std::optional<std::string> problem = make_folder(drive, FolderUse::write)) {
    *error = drive.string() + ": " + *problem;
    return false;
  }
  std::error_code failure;
  fs::path programs = fs::absolute(programs_folder, failure);
  const std::vector<FolderEntry> entries = entries_of(drive);
  for (const char* name : kSuitePrograms) {
    if (!link_program(drive / name, programs / name, entries, error, news)) return false;
  }
  return true;
}

std::optional<std::vector<std::string>> link_programs_into_plain_folder(
    const fs::path& folder, const fs::path& programs_folder, std::string* error) {
  std::vector<std::string> linked;
  const std::vector<FolderEntry> entries = entries_of(folder);
  for (const char* name : kSuitePrograms) {
    if (!entries_named(entries, name).empty()) return linked;
  }
  std::error_code failure;
  const fs::path programs = fs::absolute(programs_folder, failure);
  for (const char* name : kSuitePrograms) {
    if (!fs::is_regular_file(programs / name, failure)) continue;
    fs::create_symlink(programs / name, folder / name, failure);
    if (failure) {
      *error = "cannot link " + (programs / name).string() + " into " + folder.string() + ": " +
               failure.message();
      return std::nullopt;
    }
    linked.push_back(name);
  }
  return linked;
}

}  // namespace pq
