#include "launcher/drive_folder.h"

#include <cstdlib>
#include <system_error>

#include "monitor/host_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

bool link_program(const fs::path& link, const fs::path& program, std::string* error) {
  std::error_code failure;
  bool program_exists = fs::is_regular_file(program, failure);
  fs::file_status status = fs::symlink_status(link, failure);
  if (fs::is_symlink(status)) {
    if (program_exists && fs::read_symlink(link, failure) == program) return true;
    fs::remove(link, failure);
  } else if (fs::exists(status)) {
    return true;
  }
  if (!program_exists) return true;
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
                          std::string* error) {
  // The programs are linked into it, and the user's posters are written there.
  if (std::optional<std::string> problem = make_folder(drive, FolderUse::write)) {
    *error = drive.string() + ": " + *problem;
    return false;
  }
  std::error_code failure;
  fs::path programs = fs::absolute(programs_folder, failure);
  for (const char* name : kSuitePrograms) {
    if (!link_program(drive / name, programs / name, error)) return false;
  }
  return true;
}

}  // namespace pq
