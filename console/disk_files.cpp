#include "console/disk_files.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "console/console_error.h"
#include "console/drive_lookup.h"
#include "console/printer.h"
#include "console/screen.h"

namespace pq {
namespace {

constexpr int kHighestFileNumber = 127;

bool same_file(const FileTarget& a, const FileTarget& b) {
  return a.device == Device::none && b.device == Device::none && a.drive == b.drive &&
         form_matches(a.form, b.form) && form_matches(b.form, a.form);
}

}  // namespace

DiskFiles::DiskFiles(Screen& screen, Printer& printer) : screen_(screen), printer_(printer) {}

DiskFiles::~DiskFiles() = default;

void DiskFiles::open_file(int number, const Text& name, const Text& mode) {
  if (mode.empty()) raise_error(kBadFileMode);
  Access access;
  switch (dos_upper_case(static_cast<char>(mode.code_at(0)))) {
    case 'I': access = Access::input; break;
    case 'O': access = Access::output; break;
    case 'R': access = Access::random; break;
    case 'A': access = Access::append; break;
    default: raise_error(kBadFileMode);
  }
  const FileTarget target = read_file_name(name, false);
  if (number < 1 || number > kHighestFileNumber) raise_error(kBadFileNumber);
  const bool in_use = std::any_of(files_.begin(), files_.end(),
                                  [number](const OpenFile& file) { return file.number == number; });
  if (in_use) raise_error(kFileAlreadyOpen);
  std::unique_ptr<FileChannel> channel;
  try {
    channel = target.device == Device::none ? open_on_disk(target, access) : open_device(target, access);
  } catch (const FileLost& lost) {
    // An append whose old text no longer fits on the disk.
    raise_error(lost.error_number);
  }
  files_.push_back(OpenFile{number, access, target, std::move(channel)});
}

std::unique_ptr<FileChannel> DiskFiles::open_device(const FileTarget& target, Access access) {
  const bool reading = access == Access::input;
  const bool writing = access == Access::output || access == Access::append;
  switch (target.device) {
    case Device::keyboard:
      if (!reading) raise_error(kBadFileMode);
      return open_keyboard(screen_);
    case Device::screen:
      if (!writing) raise_error(kBadFileMode);
      return open_screen(screen_);
    case Device::printer1:
      if (!printer_.printer_present()) raise_error(kDeviceUnavailable);
      if (!writing) raise_error(kBadFileMode);
      return open_printer_port(printer_);
    default:
      // LPT2, LPT3, the cassette and the serial ports: the machine has none of them.
      raise_error(kDeviceUnavailable);
  }
}

std::unique_ptr<FileChannel> DiskFiles::open_on_disk(const FileTarget& target, Access access) {
  // A name part of blanks alone names no file.
  const DosName name = dos_name_of(target.form);
  if (name.name.empty()) raise_error(kBadFileNumber);
  const std::string folder = folder_of_drive(target.drive);
  if (access == Access::input) {
    std::optional<VisibleFile> found = find_file(folder, name);
    if (!found) raise_error(kFileNotFound);
    std::unique_ptr<FileChannel> input = open_disk_input(found->path);
    // What is printed while it is open is printed from it: the launcher names the print after it.
    printer_.printing_from(std::filesystem::path(found->path).filename().string());
    return input;
  }
  refuse_second_opening(target);
  std::optional<VisibleFile> old_file = find_file(folder, name);
  // A file that is replaced keeps the name the host knows it by, so that the folder never holds
  // two spellings of one DOS name; a new file gets the name as typed.
  const std::string host_name = old_file ? std::filesystem::path(old_file->path).filename().string()
                                         : host_file_name(name);
  refuse_link_out_of_drive(folder, host_name);
  switch (access) {
    case Access::append:
      return open_disk_output(folder, host_name, old_file ? text_of_disk_file(old_file->path) : "");
    case Access::random:
      return open_random_access();
    default:
      return open_disk_output(folder, host_name, "");
  }
}

// A save through a link replaces the poster the link points to. A drive is a folder someone may
// have handed over, with links in it, so a link may lead a save only to a file of the same
// drive: a CAT.PIC that points at a file of the user's home is no poster to replace, and
// cannot be made one, as a name taken by a folder cannot.
void DiskFiles::refuse_link_out_of_drive(const std::string& folder, const std::string& host_name) {
  namespace fs = std::filesystem;
  const fs::path name = fs::path(folder) / host_name;
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(name, error))) return;
  const fs::path file = fs::weakly_canonical(name, error);
  const fs::path drive = fs::weakly_canonical(folder, error);
  if (error) raise_error(kTooManyFiles);
  if (std::mismatch(drive.begin(), drive.end(), file.begin(), file.end()).first != drive.end()) {
    raise_error(kTooManyFiles);
  }
}

// One file, one writer: a file already open under another number cannot be opened to write.
void DiskFiles::refuse_second_opening(const FileTarget& target) const {
  for (const OpenFile& file : files_) {
    if (same_file(file.target, target)) raise_error(kFileAlreadyOpen);
  }
}

DiskFiles::OpenFile& DiskFiles::open_numbered(int number) {
  for (OpenFile& file : files_) {
    if (file.number == number) return file;
  }
  raise_error(kBadFileNumber);
}

Text DiskFiles::read_file_line(int number) {
  OpenFile& file = open_numbered(number);
  if (file.access == Access::output || file.access == Access::append) raise_error(kInputPastEnd);
  if (file.access == Access::random) raise_error(kBadFileMode);
  return file.channel->read_line();
}

void DiskFiles::read_file_line(int number, Text& line) {
  OpenFile& file = open_numbered(number);
  if (file.access == Access::output || file.access == Access::append) raise_error(kInputPastEnd);
  if (file.access == Access::random) raise_error(kBadFileMode);
  file.channel->read_line_into(line);
}

void DiskFiles::write_file(int number, const Text& text, bool line_end) {
  OpenFile& file = open_numbered(number);
  if (file.access == Access::input || file.access == Access::random) raise_error(kBadFileMode);
  try {
    file.channel->write(text, line_end);
  } catch (const FileLost& lost) {
    forget(number);
    raise_error(lost.error_number);
  }
}

bool DiskFiles::at_end_of_file(int number) {
  OpenFile& file = open_numbered(number);
  if (file.access != Access::input) raise_error(kBadFileMode);
  return file.channel->at_end();
}

void DiskFiles::close_files() {
  // Every file is closed even when one fails; the first failure is the one told.
  std::optional<int> first_failure;
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
    try {
      file->channel->close();
    } catch (const FileLost& lost) {
      if (!first_failure) first_failure = lost.error_number;
    } catch (const ConsoleError& error) {
      if (!first_failure) first_failure = error.number;
    }
  }
  files_.clear();
  printer_.printing_from("");
  if (first_failure) raise_error(*first_failure);
}

void DiskFiles::close_files_quietly() noexcept {
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) file->channel->close_quietly();
  files_.clear();
}

void DiskFiles::forget(int number) {
  std::erase_if(files_, [number](const OpenFile& file) { return file.number == number; });
}

}  // namespace pq
