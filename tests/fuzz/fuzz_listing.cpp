// The wildcard match of the listing on any pattern, over a folder of names of every shape: the
// listing is refused with 52, 53 or 71 (a drive with no folder) before anything is written, or it writes exactly the names
// that match, in the folder's order, 12 characters a name, six to the 80-column row, and ends
// in column 1. A pattern that is a file's own name, in any case, lists that file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/file_names.h"
#include "machine/machine.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/screen_reader.h"

namespace {

using namespace pq;

// Names with and without an extension, of one to eight letters, in both cases, with the signs
// and the codes from 128 that DOS takes; and host files that are no 8+3 name, which never show.
const std::vector<std::string> kHostNames = {
    "A",        "AB.C",     "CAT.PIC",  "cat2.pic", "LONGNAME.EXT", "X.Y",   "Q$#!.~_",
    "\x82t\xe9.PIC", "NOEXT",    "ab.PiC",   "too-long-name.pic", ".hidden", "two.dots.x",
};

std::string listed_form(const DosName& name) {
  std::string text = name.name;
  text.resize(8, ' ');
  text += name.extension.empty() ? " " : ".";
  std::string extension = name.extension;
  extension.resize(3, ' ');
  return text + extension;
}

std::vector<VisibleFile> folder_files() {
  static const std::vector<VisibleFile> files = [] {
    for (const std::string& name : kHostNames) pq::fuzz::put_file(name, "*\r\n");
    std::error_code error;
    return visible_files(pq::fuzz::scratch_folder(), error);
  }();
  return files;
}

// The names the screen shows, row by row, from the top.
std::vector<std::string> listed_names(const MachineState& machine, int* rows_used) {
  std::vector<std::string> names;
  const std::vector<std::string> rows = pq::test::screen_rows(machine);
  *rows_used = 0;
  for (const std::string& row : rows) {
    if (row.find_first_not_of(' ') == std::string::npos) break;
    ++*rows_used;
    for (size_t column = 0; column + 12 <= row.size(); column += 13) {
      const std::string cell = row.substr(column, 12);
      if (cell.find_first_not_of(' ') != std::string::npos) names.push_back(cell);
    }
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 300) return -1;
  const std::vector<VisibleFile> files = folder_files();
  const Text pattern{std::string(pq::fuzz::as_text(data, size))};
  std::unique_ptr<MachineState> machine = make_private_machine();
  Console con(*machine);
  con.open_console();
  con.set_text_width(80);
  const std::vector<std::string> before = pq::test::screen_rows(*machine);
  try {
    con.list_files(pattern);
  } catch (const ConsoleError& error) {
    FUZZ_CHECK(error.number == kBadFileNumber || error.number == kFileNotFound ||
               error.number == kDiskNotReady);
    FUZZ_CHECK(pq::test::screen_rows(*machine) == before);
    FUZZ_CHECK(con.cursor_row() == 1 && con.cursor_column() == 1);
    return 0;
  }
  const FileTarget target = read_file_name(pattern, true);
  NameForm form = target.form;
  if (is_blank(form)) form.fill('?');
  std::vector<std::string> expected;
  for (const VisibleFile& file : files) {
    if (form_matches(form, form_of(file.name))) expected.push_back(listed_form(file.name));
  }
  int rows_used = 0;
  FUZZ_CHECK(listed_names(*machine, &rows_used) == expected);
  FUZZ_CHECK(rows_used == static_cast<int>((expected.size() + 5) / 6));
  FUZZ_CHECK(con.cursor_column() == 1 && con.cursor_row() == rows_used + 1);
  // The pattern, when it names one file outright, lists it.
  if (!target.form.empty() && target.form[0] != ' ' && pattern.bytes().find_first_of("*?") == std::string::npos) {
    for (const VisibleFile& file : files) {
      if (same_dos_name(file.name, dos_name_of(target.form))) {
        FUZZ_CHECK(std::find(expected.begin(), expected.end(), listed_form(file.name)) != expected.end());
      }
    }
  }
  return 0;
}
