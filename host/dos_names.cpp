#include "host/dos_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace pq {

namespace {

constexpr size_t kNameLength = 8;
constexpr size_t kExtensionLength = 3;

bool all_name_characters(std::string_view part) {
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return is_dos_name_character(static_cast<unsigned char>(c)); });
}

// The one drive of the virtual PC is C:, the current drive.
bool is_current_drive(char letter) { return letter == 'C' || letter == 'c'; }

// "NAME" or "NAME.EXT" as an 8+3 name; an empty extension after a dot does not count as one.
std::optional<DosName> split_dos_name(std::string_view text) {
  const size_t dot = text.find('.');
  const std::string_view name = text.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (name.empty() || name.size() > kNameLength) return std::nullopt;
  if (extension.size() > kExtensionLength) return std::nullopt;
  if (!all_name_characters(name) || !all_name_characters(extension)) return std::nullopt;
  return DosName{std::string(name), std::string(extension)};
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return dos_upper_case(x) == dos_upper_case(y); });
}

// A host file name that is a valid 8+3 name, without a dangling dot ("NAME." is not one).
std::optional<DosName> host_dos_name(const std::string& host_name) {
  if (!host_name.empty() && host_name.back() == '.') return std::nullopt;
  return split_dos_name(host_name);
}

}  // namespace

char dos_upper_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Codes from 128 up are national letters on a PC and are accepted.
bool is_dos_name_character(unsigned char c) {
  if (c >= 128) return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  constexpr std::string_view kSigns = "!#$%&'()-@^_`{}~";
  return kSigns.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string host_file_name(const DosName& name) {
  return name.extension.empty() ? name.name : name.name + "." + name.extension;
}

std::optional<DosName> dos_name_of_host_file(std::string_view host_name) {
  return host_dos_name(std::string(host_name));
}

bool same_dos_name(const DosName& a, const DosName& b) {
  return same_ignoring_case(a.name, b.name) && same_ignoring_case(a.extension, b.extension);
}

std::vector<VisibleFile> visible_files(const std::string& folder, std::error_code& error) {
  namespace fs = std::filesystem;
  error.clear();
  std::vector<VisibleFile> files;
  // Stepped through with error codes: a folder that cannot be read to its end is the caller's
  // to report, never a crash.
  for (fs::directory_iterator entries(folder, error); !error && entries != fs::directory_iterator();
       entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    std::string host_name = entry.path().filename().string();
    std::optional<DosName> dos_name = host_dos_name(host_name);
    if (!dos_name) continue;
    // Only ordinary files are files to DOS; a link counts as what it points to.
    std::error_code not_a_file;
    if (!entry.is_regular_file(not_a_file)) continue;
    files.push_back(VisibleFile{*dos_name, entry.path().string()});
  }
  // A removed folder that is still the current one reads as empty; it is gone all the same, as
  // a mounted drive's folder that was removed is.
  struct stat status {};
  if (!error && stat(folder.c_str(), &status) == 0 && status.st_nlink == 0) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  std::sort(files.begin(), files.end(),
            [](const VisibleFile& a, const VisibleFile& b) { return a.path < b.path; });
  return files;
}

std::optional<DosName> parse_program_name(std::string_view typed) {
  if (typed.size() >= 2 && typed[1] == ':') {
    if (!is_current_drive(typed[0])) return std::nullopt;
    typed.remove_prefix(2);
  }
  auto name = split_dos_name(typed);
  if (name && name->extension.empty()) name->extension = "EXE";
  return name;
}

std::optional<std::string> find_in_folder(const std::string& folder, const DosName& name) {
  // Two host files may differ only in case; the first in name order is the one DOS sees, so
  // the answer never depends on the host's directory order. A folder that cannot be read is a
  // file not found.
  std::error_code error;
  for (const VisibleFile& file : visible_files(folder, error)) {
    if (same_dos_name(file.name, name)) return file.path;
  }
  return std::nullopt;
}

}  // namespace pq
