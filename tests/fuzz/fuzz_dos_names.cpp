// The 8.3 name rule of the file operations and the DOS name parse of a program start, on any
// typed bytes. Whatever is typed, a name is either refused with 52 or comes out as a plain name
// of the current folder: file-name characters only, at most 8 + 3 of them, no separator, never
// "." or "..", so that no typed name reaches outside its folder; and the name read back from
// the host file it names is the same name.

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

// A name of the folder itself: no separator, never "." or "..", and read back from the host
// as the DOS name it was made from.
void check_host_name(const std::string& host_name, const DosName& name) {
  FUZZ_CHECK(!host_name.empty() && host_name != "." && host_name != "..");
  FUZZ_CHECK(std::none_of(host_name.begin(), host_name.end(),
                          [](char c) { return c == '/' || c == '\0' || c == '\\'; }));
  const std::optional<DosName> seen = dos_name_of_host_file(host_name);
  FUZZ_CHECK(seen && seen->name == name.name && seen->extension == name.extension);
}

void check_form(const NameForm& form, bool wildcards) {
  for (char c : form) {
    FUZZ_CHECK(c == ' ' || is_file_name_character(static_cast<unsigned char>(c)) || (wildcards && c == '?'));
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
  const DosName name = dos_name_of(target.form);
  if (wildcards || name.name.empty()) return;
  check_host_name(host_file_name(name), name);
  // Typed back as it is listed, the name is the same name.
  const std::string listed = name.extension.empty() ? name.name : name.name + "." + name.extension;
  FUZZ_CHECK(read_file_name(Text(listed), false).form == target.form);
}

void check_program_name(std::string_view typed) {
  const std::optional<DosName> name = parse_program_name(typed);
  if (!name) return;
  FUZZ_CHECK(!name->name.empty() && name->name.size() <= 8);
  FUZZ_CHECK(!name->extension.empty() && name->extension.size() <= 3);
  for (char c : name->name + name->extension) FUZZ_CHECK(is_dos_name_character(static_cast<unsigned char>(c)));
  check_host_name(host_file_name(*name), *name);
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
