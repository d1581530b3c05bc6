// The 8.3 name rule of the file operations and the DOS name parse of a program start, on any
// typed bytes. Whatever is typed, a name is either refused with 52 or comes out as a plain name
// of the current folder: DOS characters only, at most 8 + 3 of them, no separator, never "." or
// "..", so that no typed name reaches outside its folder; and the name read back from the file
// it names is the same name.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/console_error.h"
#include "console/file_names.h"
#include "console/text.h"
#include "host/dos_names.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace pq;

bool is_plain_host_name(const std::string& name) {
  if (name.empty() || name.size() > 12 || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0' || c == '\\'; });
}

void check_form(const NameForm& form, bool wildcards) {
  for (char c : form) {
    FUZZ_CHECK(c == ' ' || is_dos_name_character(static_cast<unsigned char>(c)) || (wildcards && c == '?'));
  }
  FUZZ_CHECK(form_matches(form, form));
}

void check_file_name(const Text& typed, bool wildcards) {
  FileTarget target;
  try {
    target = read_file_name(typed, wildcards);
  } catch (const ConsoleError& error) {
    FUZZ_CHECK(error.number == kBadFileNumber);
    return;
  }
  FUZZ_CHECK(target.drive >= 'A' && target.drive <= 'Y');
  if (target.device != Device::none) return;
  check_form(target.form, wildcards);
  if (wildcards || is_blank(target.form)) return;
  const std::string host_name = host_file_name(dos_name_of(target.form));
  FUZZ_CHECK(is_plain_host_name(host_name));
  FUZZ_CHECK(read_file_name(Text(host_name), false).form == target.form);
}

void check_program_name(std::string_view typed) {
  const std::optional<DosName> name = parse_program_name(typed);
  if (!name) return;
  FUZZ_CHECK(!name->name.empty() && name->name.size() <= 8);
  FUZZ_CHECK(!name->extension.empty() && name->extension.size() <= 3);
  const std::string host_name = host_file_name(*name);
  FUZZ_CHECK(is_plain_host_name(host_name));
  for (char c : host_name) FUZZ_CHECK(c == '.' || is_dos_name_character(static_cast<unsigned char>(c)));
  FUZZ_CHECK(host_name.find('?') == std::string::npos && host_name.find('*') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view typed = pq::fuzz::as_text(data, size);
  if (typed.size() > static_cast<size_t>(kMaxTextLength)) return -1;
  const Text text{std::string(typed)};
  check_file_name(text, false);
  check_file_name(text, true);
  check_program_name(typed);
  return 0;
}
