#include "console/file_names.h"

#include <string>
#include <string_view>

#include "console/console_error.h"
#include "host/disk_drives.h"

namespace pq {
namespace {

constexpr size_t kNamePositions = 8;
constexpr size_t kFormPositions = 11;

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = dos_upper_case(c);
  return result;
}

Device device_named(std::string_view name) {
  static constexpr std::pair<std::string_view, Device> kDevices[] = {
      {"KYBD", Device::keyboard}, {"SCRN", Device::screen},   {"LPT1", Device::printer1},
      {"LPT2", Device::printer2}, {"LPT3", Device::printer3}, {"CAS1", Device::cassette},
      {"COM1", Device::com1},     {"COM2", Device::com2},
  };
  const std::string wanted = upper(name);
  for (const auto& [device_name, device] : kDevices) {
    if (wanted == device_name) return device;
  }
  return Device::none;
}

// The part before the first colon: a drive letter or a device; anything else is malformed.
void read_prefix(std::string_view prefix, FileTarget& target) {
  if (prefix.size() == 1 && is_drive_letter(prefix[0])) {
    target.drive = dos_upper_case(prefix[0]);
    return;
  }
  target.device = device_named(prefix);
  if (target.device == Device::none) raise_error(kBadFileNumber);
}

// The filling of the 11 positions. A "." is not stored: it pads a short name part with blanks,
// is passed over after exactly 8 positions, and is malformed after none or more than 8. So a
// name of more than 8 characters without a "." runs on into the extension. A blank fills a
// position like any other character; only trailing ones are the same as padding.
NameForm fill_form(std::string_view name, bool wildcards) {
  NameForm form;
  form.fill(' ');
  size_t filled = 0;
  bool skipping_to_dot = false;  // after a "*" in the name part, up to the "."
  for (char c : name) {
    if (filled == kFormPositions) break;
    const auto code = static_cast<unsigned char>(c);
    if (c == '.') {
      if (filled == 0 || filled > kNamePositions) raise_error(kBadFileNumber);
      filled = kNamePositions;
      skipping_to_dot = false;
    } else if (skipping_to_dot) {
      continue;
    } else if (wildcards && c == '*') {
      const size_t part_end = filled < kNamePositions ? kNamePositions : kFormPositions;
      skipping_to_dot = filled < kNamePositions;
      while (filled < part_end) form[filled++] = '?';
    } else if ((wildcards && c == '?') || is_file_name_character(code)) {
      form[filled++] = c;
    } else {
      raise_error(kBadFileNumber);
    }
  }
  return form;
}

std::string trimmed(std::string_view part) {
  size_t end = part.find_last_not_of(' ');
  return std::string(part.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace

FileTarget read_file_name(const Text& typed, bool wildcards) {
  std::string_view name = typed.bytes();
  FileTarget target;
  target.drive = kCurrentDrive;
  if (size_t colon = name.find(':'); colon != std::string_view::npos) {
    read_prefix(name.substr(0, colon), target);
    // A device takes no file name; what follows its colon means nothing.
    if (target.device != Device::none) return target;
    name.remove_prefix(colon + 1);
  }
  target.form = fill_form(name, wildcards);
  return target;
}

bool is_blank(const NameForm& form) {
  for (char c : form) {
    if (c != ' ') return false;
  }
  return true;
}

DosName dos_name_of(const NameForm& form) {
  const std::string_view positions(form.data(), form.size());
  return DosName{trimmed(positions.substr(0, kNamePositions)), trimmed(positions.substr(kNamePositions))};
}

NameForm form_of(const DosName& name) {
  NameForm form;
  form.fill(' ');
  name.name.copy(form.data(), kNamePositions);
  name.extension.copy(form.data() + kNamePositions, kFormPositions - kNamePositions);
  return form;
}

bool form_matches(const NameForm& pattern, const NameForm& form) {
  for (size_t i = 0; i < kFormPositions; ++i) {
    if (pattern[i] != '?' && dos_upper_case(pattern[i]) != dos_upper_case(form[i])) return false;
  }
  return true;
}

}  // namespace pq
