// PQSHOW's drawing of any bytes, upright or turned: the picture on the graphics screen is
// exactly one pixel for every character that is no blank character, character k of the r-th
// non-empty line at (k, r) upright and at (r, k) turned, and nothing else; the displayer then
// waits for the space bar. Nothing crashes, hangs or ends it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "display/display_program.h"
#include "machine/machine.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/key_script.h"

namespace {

using namespace pq;

constexpr std::string_view kBlankCharacters = " .:;-'+^,~`_";

std::vector<std::vector<bool>> expected_picture(const std::vector<std::string>& lines, bool upright) {
  std::vector<std::vector<bool>> lit(kPixelRows, std::vector<bool>(320, false));
  size_t row = 0;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    ++row;
    for (size_t k = 1; k <= line.size(); ++k) {
      if (kBlankCharacters.find(line[k - 1]) != std::string_view::npos) continue;
      const size_t x = upright ? k : row, y = upright ? row : k;
      if (x < 320 && y < kPixelRows) lit[y][x] = true;
    }
  }
  return lit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return -1;
  // The first byte chooses the direction, the rest is the poster file.
  const bool upright = data[0] % 2 == 1;
  const std::string_view bytes = pq::fuzz::as_text(data + 1, size - 1);
  pq::fuzz::put_file("P.PIC", bytes);

  std::unique_ptr<MachineState> machine = make_private_machine();
  Console con(*machine);
  con.open_console();
  pq::test::KeyScript keys(con, {pq::test::key('P'), pq::test::key('\r'), pq::test::key(upright ? '1' : '2')});
  try {
    run_program(con, display::make_display);
    pq::fuzz::finding("the displayer ended", __FILE__, __LINE__);
  } catch (const pq::test::ScriptEnded&) {
  }
  FUZZ_CHECK(machine->video.mode == VideoMode::graphics320);
  FUZZ_CHECK(con.at_end_of_file(1));
  const std::vector<std::vector<bool>> lit = expected_picture(pq::fuzz::lines_of_text(bytes), upright);
  for (int y = 0; y < kPixelRows; ++y) {
    for (int x = 0; x < 320; ++x) FUZZ_CHECK((con.pixel_at(x, y) != 0) == lit[static_cast<size_t>(y)][static_cast<size_t>(x)]);
  }
  con.close_files_quietly();
  return 0;
}
