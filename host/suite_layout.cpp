#include "host/suite_layout.h"

#include <unistd.h>

#include <iterator>
#include <system_error>

namespace pq {
namespace {

namespace fs = std::filesystem;

// The installed tree's folders relative to one another, worked out by the build from the
// install folders it was given.
constexpr const char* kProgramsFolder = PQ_INSTALL_PROGRAMS_DIR;
constexpr const char* kProgramsFromLauncher = PQ_PROGRAMS_FROM_LAUNCHER;
constexpr const char* kLauncherFromPrograms = PQ_LAUNCHER_FROM_PROGRAMS;
constexpr const char* kSamplesFromLauncher = PQ_SAMPLES_FROM_LAUNCHER;
constexpr const char* kIconsFromLauncher = PQ_ICONS_FROM_LAUNCHER;

bool holds_a_suite_program(const fs::path& folder) {
  std::error_code failure;
  for (const char* name : kSuitePrograms) {
    if (fs::is_regular_file(folder / name, failure)) return true;
  }
  return false;
}

// Whether `folder` is the programs' folder of an installed tree (…/lib/pixelquilter): only
// then does the tree's bin/ hold its launcher. A program elsewhere, say a test's, is in no tree.
bool is_installed_programs_folder(const fs::path& folder) {
  fs::path wanted = fs::path(kProgramsFolder).lexically_normal();
  auto have = folder.end();
  for (auto part = wanted.end(); part != wanted.begin();) {
    --part;
    if (part->empty()) continue;  // a trailing separator
    while (have != folder.begin() && std::prev(have)->empty()) --have;
    if (have == folder.begin() || *std::prev(have) != *part) return false;
    --have;
  }
  return true;
}

}  // namespace

fs::path programs_folder_of_launcher(const fs::path& launcher) {
  fs::path folder = launcher.parent_path();
  if (holds_a_suite_program(folder)) return folder;
  return (folder / kProgramsFromLauncher).lexically_normal();
}

fs::path launcher_of_program(const fs::path& program) {
  fs::path beside = program.parent_path() / kLauncherName;
  if (access(beside.c_str(), X_OK) == 0 || !is_installed_programs_folder(program.parent_path())) {
    return beside;
  }
  return (program.parent_path() / kLauncherFromPrograms / kLauncherName).lexically_normal();
}

fs::path launcher_part_of(const fs::path& launcher, const char* part) {
  return programs_folder_of_launcher(launcher) / part;
}

fs::path samples_folder_of_launcher(const fs::path& launcher) {
  return (launcher.parent_path() / kSamplesFromLauncher).lexically_normal();
}

fs::path icon_of_launcher(const fs::path& launcher, int size) {
  const std::string square = std::to_string(size) + "x" + std::to_string(size);
  return (launcher.parent_path() / kIconsFromLauncher / square / "apps" / "pixelquilter.png")
      .lexically_normal();
}

std::optional<fs::path> own_executable() {
  std::error_code failure;
  fs::path path = fs::read_symlink("/proc/self/exe", failure);
  if (failure) return std::nullopt;
  return path;
}

}  // namespace pq
