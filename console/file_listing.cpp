// The listing of file names on the screen.
#include <string>
#include <vector>

#include "console/console_error.h"
#include "console/disk_files.h"
#include "console/drive_lookup.h"
#include "console/screen.h"
#include "host/replacing_file.h"

namespace pq {
namespace {

constexpr int kListedWidth = 12;  // 8 + "." + 3
constexpr int kColumnStep = kListedWidth + 1;

std::string padded(const std::string& part, size_t width) {
  std::string text = part;
  text.resize(width, ' ');
  return text;
}

}  // namespace

void DiskFiles::list_files(const Text& pattern) {
  FileTarget target = read_file_name(pattern, true);
  if (target.device != Device::none) raise_error(kBadFileNumber);
  // A pattern of a drive alone, or of nothing, lists every file.
  if (is_blank(target.form)) target.form.fill('?');
  const std::string folder = folder_of_drive(target.drive);
  remove_save_leftovers(folder);
  // Gathered before any output, so a failed lookup writes no names.
  std::vector<DosName> matches;
  for (const VisibleFile& file : files_on(folder)) {
    if (form_matches(target.form, form_of(file.name))) matches.push_back(file.name);
  }
  if (matches.empty()) raise_error(kFileNotFound);
  for (const DosName& name : matches) {
    write_listed_name(name);
    const int column_from_0 = screen_.cursor_column() - 1;
    // The next name needs a space and 12 characters, with the last column left free. At width 80
    // the fifth name ends at 64, and 64 + 13 = 77 fits; the sixth ends at 77, and 90 ends the row.
    if (column_from_0 + kColumnStep >= screen_.text_width()) {
      screen_.end_line();
    } else {
      screen_.write_character(' ');
    }
  }
  // A full last row has already ended its line; ending it again would add an empty one.
  if (screen_.cursor_column() != 1) screen_.end_line();
}

void DiskFiles::write_listed_name(const DosName& name) {
  // Without an extension a blank replaces the dot, keeping the entry 12 wide.
  const std::string listed =
      padded(name.name, 8) + (name.extension.empty() ? " " : ".") + padded(name.extension, 3);
  for (char c : listed) screen_.write_character(static_cast<uint8_t>(c));
}

}  // namespace pq
