// The reading of a disk file's lines over its 128-byte records, on any bytes: the lines and the
// end test must come out as the reading rules give them over the whole text at once, so that a
// record's edge, a partial last record and the end mark anywhere change nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/file_channel.h"
#include "machine/machine.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace pq;

// Each line within 255 characters, no byte 0, and a CR in it only behind a lone LF, or first in
// the rest of a line that was cut right behind one.
void check_line(const std::string& line) {
  FUZZ_CHECK(line.size() <= static_cast<size_t>(kLongestFileLine));
  FUZZ_CHECK(line.find('\0') == std::string::npos);
  const size_t carriage_return = line.find('\r');
  FUZZ_CHECK(carriage_return == std::string::npos || carriage_return == 0 || line.find('\n') < carriage_return);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = pq::fuzz::as_text(data, size);
  pq::fuzz::put_file("LINES.TXT", bytes);
  std::unique_ptr<MachineState> machine = make_private_machine();
  Console con(*machine);
  con.open_console();
  con.open_file(1, "LINES.TXT", "I");

  std::vector<std::string> lines;
  // Every line takes at least one byte, so this many reads can only mean a reader that stands.
  while (!con.at_end_of_file(1)) {
    FUZZ_CHECK(lines.size() <= size);
    lines.push_back(con.read_file_line(1).bytes());
    check_line(lines.back());
  }
  FUZZ_CHECK(lines == pq::fuzz::lines_of_text(bytes));
  // Past the end every read is 62 and the file stays at its end.
  try {
    con.read_file_line(1);
    pq::fuzz::finding("a read past the end gave a line", __FILE__, __LINE__);
  } catch (const ConsoleError& error) {
    FUZZ_CHECK(error.number == kInputPastEnd);
  }
  FUZZ_CHECK(con.at_end_of_file(1));
  con.close_files();
  return 0;
}
