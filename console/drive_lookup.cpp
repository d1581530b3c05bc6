/*
 * Turns a drive letter into a host folder and finds files there, raising host failures as numbered
 * console errors. The folder comes first, and both lookups take it.
 */
#include "console/drive_lookup.h"

#include <system_error>

#include "console/console_error.h"
#include "console/host_errors.h"
#include "host/disk_drives.h"

namespace pq {

std::string folder_of_drive(char drive) {
  std::optional<std::string> folder = drive_folder(drive);
  if (!folder) raise_error(kDiskNotReady);
  return *folder;
}

std::vector<VisibleFile> files_on(const std::string& folder) {
  std::error_code error;
  std::vector<VisibleFile> files = visible_files(folder, error);
  if (error) raise_error(error_number_for(error.value(), DiskAction::read));
  return files;
}

std::optional<VisibleFile> find_file(const std::string& folder, const DosName& name) {
  std::error_code error;
  std::optional<VisibleFile> file = visible_file_named(folder, name, error);
  // Checked before returning, so an empty result means no such file, not an unreadable folder.
  if (error) raise_error(error_number_for(error.value(), DiskAction::read));
  return file;
}

}  // namespace pq
