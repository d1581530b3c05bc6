// PQEDIT's load of any bytes, then a save: a file of "*" and " " lines is painted line k on row
// k and character i on column i and saved back as whole records of equal lines and the end
// mark; any other file is a foreign file, after which nothing is saved. Nothing crashes, hangs
// or ends the editor.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/file_channel.h"
#include "editor/editor_program.h"
#include "machine/machine.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/program_with_keys.h"

namespace {

using namespace pq;

// Columns from 152 on and rows of the dialogue hold the panel's and the dialogue's own pixels.
constexpr size_t kCanvasColumns = 152;
constexpr size_t kScreenRows = 200;

bool is_poster(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.find_first_not_of("* ") != std::string::npos) return false;
  }
  return true;
}

// The save: whole records, its text up to the mark made of equal lines of "*" and " " with
// CR LF.
std::vector<std::string> saved_rows(const std::string& file) {
  FUZZ_CHECK(!file.empty() && file.size() % kRecordSize == 0);
  const size_t mark = file.find(static_cast<char>(kEndOfFileMark));
  FUZZ_CHECK(mark != std::string::npos && mark >= 3);
  const std::string text = file.substr(0, mark);
  FUZZ_CHECK(text.ends_with("\r\n"));
  std::vector<std::string> rows;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    rows.push_back(text.substr(start, end - start));
    FUZZ_CHECK(rows.back().find_first_not_of("* ") == std::string::npos);
    FUZZ_CHECK(rows.back().size() == rows.front().size());
    start = end + 2;
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return -1;
  const std::string_view bytes = pq::fuzz::as_text(data, size);
  pq::fuzz::put_file("P.PIC", bytes);
  std::remove((pq::fuzz::scratch_folder() + "/O.PIC").c_str());

  std::unique_ptr<MachineState> machine = make_private_machine();
  Console con(*machine);
  con.open_console();
  pq::test::KeyScript keys(con, pq::test::typed("LP.PIC\rSO.PIC\r\r"));
  try {
    run_program(con, editor::make_editor);
    pq::fuzz::finding("the editor ended", __FILE__, __LINE__);
  } catch (const pq::test::ScriptEnded&) {
  }
  con.close_files_quietly();

  const std::vector<std::string> lines = pq::fuzz::lines_of_text(bytes);
  const std::string saved = pq::fuzz::file_bytes("O.PIC");
  if (!is_poster(lines)) {
    FUZZ_CHECK(saved.empty());
    return 0;
  }
  const std::vector<std::string> rows = saved_rows(saved);
  // One row more than the file has lines (row 0 is never painted), and room for every line.
  FUZZ_CHECK(rows.size() == std::max<size_t>(lines.size() + 1, 1));
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  FUZZ_CHECK(rows.front().size() == longest + 1);
  for (size_t k = 0; k < rows.size() && k < kScreenRows; ++k) {
    for (size_t i = 0; i < rows[k].size() && i < kCanvasColumns; ++i) {
      const bool painted = k >= 1 && i >= 1 && i <= lines[k - 1].size() && lines[k - 1][i - 1] == '*';
      FUZZ_CHECK(rows[k][i] == (painted ? '*' : ' '));
    }
  }
  // Rows below the screen have no pixel and are saved as blanks.
  for (size_t k = kScreenRows; k < rows.size(); ++k) FUZZ_CHECK(rows[k].find('*') == std::string::npos);
  return 0;
}
