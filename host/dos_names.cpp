#include "host/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "machine/code_page_437.h"

namespace pq {

namespace {

constexpr size_t kNameLength = 8;
constexpr size_t kExtensionLength = 3;
constexpr unsigned char kFirstOfHighHalf = 128;
constexpr unsigned char kHouse = 127;  // drawn as a house, and so spelt on the host

using CharacterRule = bool (*)(unsigned char);

bool all_characters(std::string_view part, CharacterRule allowed) {
  return std::all_of(part.begin(), part.end(), [allowed](char c) { return allowed(static_cast<unsigned char>(c)); });
}

// The one drive of the virtual PC is C:, the current drive.
bool is_current_drive(char letter) { return letter == 'C' || letter == 'c'; }

// "NAME" or "NAME.EXT" as an 8+3 name; an empty extension after a dot does not count as one.
std::optional<DosName> split_dos_name(std::string_view text, CharacterRule allowed) {
  const size_t dot = text.find('.');
  const std::string_view name = text.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (name.empty() || name.size() > kNameLength) return std::nullopt;
  if (extension.size() > kExtensionLength) return std::nullopt;
  if (!all_characters(name, allowed) || !all_characters(extension, allowed)) return std::nullopt;
  return DosName{std::string(name), std::string(extension)};
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return dos_upper_case(x) == dos_upper_case(y); });
}

// The code page 437 code of a character a host name may spell, if it has one.
std::optional<unsigned char> code_of_character(char32_t character) {
  if (character >= ' ' && character < kHouse) return static_cast<unsigned char>(character);
  for (unsigned code = kHouse; code <= 255; ++code) {
    if (unicode_of_cp437(static_cast<uint8_t>(code)) == character) return static_cast<unsigned char>(code);
  }
  return std::nullopt;
}

char32_t character_of_code(unsigned char code) { return code < kHouse ? char32_t{code} : unicode_of_cp437(code); }

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Code page 437 has nothing beyond the first plane.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The next character of UTF-8 text, or nothing when the bytes are no UTF-8 (a stray or
// missing continuation byte, an overlong form, a surrogate, beyond the last plane).
std::optional<char32_t> next_utf8(std::string_view text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || lead > 0xF4) return std::nullopt;
  char32_t c = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    if (at == text.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(text[at++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

// A host name as the code page 437 codes it spells, or nothing when it holds a character that
// code page 437 does not have, or bytes that are no UTF-8.
std::optional<std::string> codes_of_host_name(std::string_view host_name) {
  std::string codes;
  for (size_t at = 0; at < host_name.size();) {
    std::optional<char32_t> character = next_utf8(host_name, at);
    if (!character) return std::nullopt;
    std::optional<unsigned char> code = code_of_character(*character);
    if (!code) return std::nullopt;
    codes.push_back(static_cast<char>(*code));
  }
  return codes;
}

}  // namespace

char dos_upper_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Codes from 128 up are national letters on a PC and are accepted.
bool is_dos_name_character(unsigned char c) {
  if (c >= kFirstOfHighHalf) return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  constexpr std::string_view kSigns = "!#$%&'()-@^_`{}~";
  return kSigns.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_file_name_character(unsigned char c) {
  constexpr std::string_view kRefused = "/\\:*?.";
  return c >= ' ' && kRefused.find(static_cast<char>(c)) == std::string_view::npos;
}

std::string host_file_name(const DosName& name) {
  std::string host;
  for (char c : name.name) append_utf8(host, character_of_code(static_cast<unsigned char>(c)));
  if (!name.extension.empty()) host.push_back('.');
  for (char c : name.extension) append_utf8(host, character_of_code(static_cast<unsigned char>(c)));
  return host;
}

std::optional<DosName> dos_name_of_host_file(std::string_view host_name) {
  // "NAME." is no 8+3 name, and neither is one whose part ends in a blank: that blank would be
  // the padding of the form, and the name another's.
  if (!host_name.empty() && host_name.back() == '.') return std::nullopt;
  std::optional<std::string> codes = codes_of_host_name(host_name);
  if (!codes) return std::nullopt;
  std::optional<DosName> name = split_dos_name(*codes, is_file_name_character);
  if (!name || name->name.back() == ' ') return std::nullopt;
  if (!name->extension.empty() && name->extension.back() == ' ') return std::nullopt;
  return name;
}

bool same_dos_name(const DosName& a, const DosName& b) {
  return same_ignoring_case(a.name, b.name) && same_ignoring_case(a.extension, b.extension);
}

namespace {

// Whether a folder entry is an ordinary file to DOS; a link counts as what it points to. The
// entry's type from the folder itself answers for all but links (and file systems that do not
// give one), so only those cost a look at the file.
bool is_ordinary_file(DIR* folder, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat status {};
  return fstatat(dirfd(folder), entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

// Calls `take(entries, entry, dos_name)` for each entry of `folder` that has a valid 8+3 name,
// as the host lists them; `take` decides whether the entry is an ordinary file, which costs a
// look at it only for a link. A folder that cannot be read (to its end) sets `error`; one that was
// removed while it is still the current one reads as empty, and is gone all the same, as a
// mounted drive's folder that was removed is.
template <class Take>
void scan_folder(const std::string& folder, std::error_code& error, Take take) {
  error.clear();
  DIR* entries = opendir(folder.c_str());
  if (entries == nullptr) {
    error = std::error_code(errno, std::generic_category());
    return;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(entries);
    if (entry == nullptr) {
      if (errno != 0) error = std::error_code(errno, std::generic_category());
      break;
    }
    std::optional<DosName> dos_name = dos_name_of_host_file(entry->d_name);
    if (dos_name) take(entries, *entry, std::move(*dos_name));
  }
  struct stat status {};
  if (!error && fstat(dirfd(entries), &status) == 0 && status.st_nlink == 0) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  }
  closedir(entries);
}

std::string path_in(const std::string& folder, std::string_view host_name) {
  return (std::filesystem::path(folder) / host_name).string();
}

}  // namespace

std::vector<VisibleFile> visible_files(const std::string& folder, std::error_code& error) {
  std::vector<VisibleFile> files;
  scan_folder(folder, error, [&](DIR* entries, const dirent& entry, DosName dos_name) {
    if (is_ordinary_file(entries, entry)) files.push_back(VisibleFile{std::move(dos_name), path_in(folder, entry.d_name)});
  });
  std::sort(files.begin(), files.end(),
            [](const VisibleFile& a, const VisibleFile& b) { return a.path < b.path; });
  return files;
}

std::optional<VisibleFile> visible_file_named(const std::string& folder, const DosName& name,
                                              std::error_code& error) {
  std::optional<VisibleFile> first;
  scan_folder(folder, error, [&](DIR* entries, const dirent& entry, DosName dos_name) {
    if (!same_dos_name(dos_name, name)) return;
    std::string path = path_in(folder, entry.d_name);
    if (first && first->path <= path) return;
    if (is_ordinary_file(entries, entry)) first = VisibleFile{std::move(dos_name), std::move(path)};
  });
  return first;
}

std::optional<DosName> parse_program_name(std::string_view typed) {
  if (typed.size() >= 2 && typed[1] == ':') {
    if (!is_current_drive(typed[0])) return std::nullopt;
    typed.remove_prefix(2);
  }
  auto name = split_dos_name(typed, is_dos_name_character);
  if (name && name->extension.empty()) name->extension = "EXE";
  return name;
}

std::optional<std::string> find_in_folder(const std::string& folder, const DosName& name) {
  // Two host files may differ only in case; the first in name order is the one DOS sees, so
  // the answer never depends on the host's directory order. A folder that cannot be read is a
  // file not found.
  std::error_code error;
  std::optional<VisibleFile> file = visible_file_named(folder, name, error);
  if (!file) return std::nullopt;
  return std::move(file->path);
}

}  // namespace pq
