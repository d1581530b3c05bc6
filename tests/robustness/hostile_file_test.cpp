// Files that are no posters, loaded into PQEDIT and shown by PQSHOW: binary bytes, bytes 0, a
// million lines. Each gives the programs' own documented answer: the editor's foreign file or
// its overflow of the 16-bit row, the displayer's picture of whatever is not blank.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "display/display_program.h"
#include "tests/robustness/editor_fixture.h"

namespace pq::test {
namespace {

std::string every_byte() {
  std::string bytes;
  for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
  return bytes;
}

std::string repeated(const std::string& line, int times) {
  std::string text;
  text.reserve(line.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

struct HostileFile {
  const char* name;
  std::string bytes;
  // What the editor's screen shows after the load ("" for nothing to say), and whether it then
  // waits for keys.
  const char* editor_says;
  bool editor_waits;
  // Pixels that the load (editor) and the drawing (displayer, upright) light at (1, 1).
  bool editor_lights_first;
  bool display_lights_first;
};

void PrintTo(const HostileFile& value, std::ostream* out) { *out << '"' << value.name << '"'; }

const HostileFile kFiles[] = {
    // Code 26 ends the text before the rest of the bytes.
    {"EveryByte", every_byte(), "Poster not made with Pixelquilter.", true, false, true},
    {"BinaryWithoutMark", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(300, '\xff'),
     "Poster not made with Pixelquilter.", true, false, true},
    // Bytes 0 are skipped wherever they stand.
    {"ZerosBetweenBlocks", std::string("\0*\0 \0*\r\0\n", 10), "", true, true, true},
    {"OnlyZeros", std::string(5000, '\0'), "", true, false, false},
    // The 32768th line's block is on row 32768, which no 16-bit row number holds.
    {"AMillionLines", repeated("*\r\n", 1'000'000), "Overflow in line 52", false, true, true},
    {"AMillionEmptyLines", repeated("\r\n", 1'000'000), "", true, false, false},
};

class HostileFiles : public EditorFixture, public testing::WithParamInterface<HostileFile> {};

TEST_P(HostileFiles, AreLoadedAsTheEditorPromises) {
  write_host_file("HOSTILE.PIC", GetParam().bytes);
  const std::optional<int> status = run_editor(typed("LHOSTILE.PIC\r"));
  EXPECT_EQ(status.has_value(), !GetParam().editor_waits);
  if (*GetParam().editor_says) {
    EXPECT_TRUE(screen_shows(GetParam().editor_says)) << describe_screen(screen_rows(*machine));
  }
  if (machine->video.mode == VideoMode::graphics320 && !screen_shows("Poster not made")) {
    EXPECT_EQ(con.pixel_at(1, 1) != 0, GetParam().editor_lights_first);
  }
}

TEST_P(HostileFiles, AreDrawnAsTheDisplayerPromises) {
  write_host_file("HOSTILE.PIC", GetParam().bytes);
  EXPECT_EQ(run_program_with_keys(con, display::make_display, typed("HOSTILE\r1")), std::nullopt);
  EXPECT_EQ(machine->video.mode, VideoMode::graphics320);
  EXPECT_EQ(con.pixel_at(1, 1) != 0, GetParam().display_lights_first);
}

INSTANTIATE_TEST_SUITE_P(Programs, HostileFiles, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<HostileFile>& file) { return std::string(file.param.name); });

}  // namespace
}  // namespace pq::test
