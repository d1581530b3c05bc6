/*
 * Finds the suite's launcher, programs and samples from the path of a running executable. Programs
 * and launcher are first looked for side by side in one folder; failing that, the relative paths
 * set by the build lead from one to the other.
 */
#include "machine/suite_layout.h"

#include <unistd.h>

#include <system_error>

namespace pq {
namespace {

namespace fs = std::filesystem;

// The installed tree's folders relative to one another, worked out by the build from the
// install folders it was given.
constexpr const char* kProgramsFromLauncher = PQ_PROGRAMS_FROM_LAUNCHER;
constexpr const char* kLauncherFromPrograms = PQ_LAUNCHER_FROM_PROGRAMS;
constexpr const char* kSamplesFromLauncher = PQ_SAMPLES_FROM_LAUNCHER;

bool holds_a_suite_program(const fs::path& folder) {
  // The error code keeps is_regular_file from throwing; a file that cannot be examined counts as
  // absent.
  std::error_code failure;
  for (const char* name : kSuitePrograms) {
    if (fs::is_regular_file(folder / name, failure)) return true;
  }
  return false;
}

}  // namespace

fs::path programs_folder_of_launcher(const fs::path& launcher) {
  fs::path folder = launcher.parent_path();
  if (holds_a_suite_program(folder)) return folder;
  // Normalizing works on the text alone: /a/bin joined with ../lib becomes /a/lib, with no look at
  // the disk.
  return (folder / kProgramsFromLauncher).lexically_normal();
}

fs::path launcher_of_program(const fs::path& program) {
  fs::path beside = program.parent_path() / kLauncherName;
  if (access(beside.c_str(), X_OK) == 0) return beside;
  // This path is returned untested, so the caller must check that a launcher is there.
  return (program.parent_path() / kLauncherFromPrograms / kLauncherName).lexically_normal();
}

fs::path samples_folder_of_launcher(const fs::path& launcher) {
  return (launcher.parent_path() / kSamplesFromLauncher).lexically_normal();
}

std::optional<fs::path> own_executable() {
  std::error_code failure;
  fs::path path = fs::read_symlink("/proc/self/exe", failure);
  if (failure) return std::nullopt;
  return path;
}

}  // namespace pq
