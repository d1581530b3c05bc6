/*
 * Sets cells, pixels, cursor and counters straight in a private machine and checks what the dump
 * functions make of them. The first tests compare the strings of dump_text, dump_pbm and dump_info
 * with literal expectations. The file tests then compare what write_dump leaves on disk with those
 * same strings, so they rest on the earlier ones for the content and add only which files exist
 * and that nothing else is in them.
 */
#include "monitor/headless/screen_dump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/character_rom.h"
#include "machine/machine.h"
#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// A line end at the very end adds no empty line, so 25 ended rows give 25 lines. Whether the last
// row is ended can't be seen from the result and needs its own check.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts UTF-8 characters.
size_t characters_in(const std::string& text) {
  size_t count = 0;
  // Bytes of the form 10xxxxxx continue a character and are skipped, so the three bytes of ═ count
  // as one.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Row and column count from 1, as on the screen, while the pixel array counts from 0: row 25,
// column 40 covers pixel rows 192 to 199 and pixel columns 312 to 319. Unset dots are written as
// 0, so whatever the cell held before is gone.
void paint_glyph(MachineState& machine, int row, int column, int code, uint8_t colour) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The highest bit of a glyph's byte is its leftmost dot.
      bool set = (kCharacterRom[code][y] >> (7 - x)) & 1;
      machine.video.pixels[(row - 1) * 8 + y][(column - 1) * 8 + x] = set ? colour : 0;
    }
  }
}

class ScreenDump : public ::testing::Test {
 protected:
  std::unique_ptr<MachineState> machine = make_private_machine();
};

// The mode isn't set, so this relies on a new machine starting in 80-column text with blank cells.
// The first row has six cells set, the zero among them shown as a space, and 74 blanks fill it up
// to 80.
TEST_F(ScreenDump, TextModeShowsEachCellsCodePage437Character) {
  machine->video.cells[0][0] = 'H';
  machine->video.cells[0][1] = 'i';
  machine->video.cells[0][2] = 0;    // nothing
  machine->video.cells[0][3] = 1;    // ☺
  machine->video.cells[0][4] = 201;  // ╔
  machine->video.cells[0][5] = 127;  // ⌂
  machine->video.cells[24][79] = 205;  // ═
  std::string text = dump_text(*machine);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 25u);
  for (const std::string& line : lines) EXPECT_EQ(characters_in(line), 80u) << line;
  EXPECT_EQ(lines[0], "Hi \u263A\u2554\u2302" + std::string(74, ' '));
  EXPECT_EQ(lines[24], std::string(79, ' ') + "\u2550");
}

TEST_F(ScreenDump, FortyColumnTextShowsFortyColumns) {
  machine->video.mode = VideoMode::text40;
  machine->video.cells[2][39] = 'z';
  // The cell array is wider than this mode's rows, so index 40 can be written but must not show up
  // in the dump.
  machine->video.cells[2][40] = 'w';  // beyond the grid of this mode
  std::vector<std::string> lines = lines_of(dump_text(*machine));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[2], std::string(39, ' ') + "z");
}

TEST_F(ScreenDump, GraphicsCellsShowTheCharacterOfTheirGlyph) {
  machine->video.mode = VideoMode::graphics320;
  // If the dump read the cells in a graphics mode, Q would appear all over the text.
  std::memset(machine->video.cells, 'Q', sizeof machine->video.cells);  // not what is shown
  paint_glyph(*machine, 1, 1, 'A', 3);
  paint_glyph(*machine, 1, 2, 201, 1);  // any colour but 0 is foreground
  paint_glyph(*machine, 25, 40, 219, 2);
  // Two lone corner pixels are no glyph of code page 437.
  machine->video.pixels[8][8] = 3;
  // These are the opposite corners of the cell in row 2, column 2, which spans pixels 8 to 15 both
  // ways. A cell that matches no glyph is shown as ¤, so the expected line has one blank before
  // it.
  machine->video.pixels[15][15] = 3;
  std::vector<std::string> lines = lines_of(dump_text(*machine));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "A\u2554" + std::string(38, ' '));
  EXPECT_EQ(lines[1], " \u00A4" + std::string(38, ' '));
  EXPECT_EQ(lines[24], std::string(39, ' ') + "\u2588");
}

TEST_F(ScreenDump, PbmHoldsEveryPixelRow) {
  struct Case {
    VideoMode mode;
    int width;
  };
  for (Case c : {Case{VideoMode::graphics320, 320}, Case{VideoMode::graphics640, 640}}) {
    // A new machine for each mode keeps the pixels set for the first out of the second's picture.
    machine = make_private_machine();
    machine->video.mode = c.mode;
    machine->video.pixels[0][0] = 3;
    machine->video.pixels[199][c.width - 1] = 2;
    // At full width there is no column beyond the grid to write to, so the stray pixel is set only
    // in the narrower mode.
    if (c.width < kMaxPixelColumns) machine->video.pixels[100][c.width] = 1;  // outside the grid
    std::vector<std::string> lines = lines_of(dump_pbm(*machine));
    ASSERT_EQ(lines.size(), 202u);
    EXPECT_EQ(lines[0], "P1");
    EXPECT_EQ(lines[1], std::to_string(c.width) + " 200");
    EXPECT_EQ(lines[2], "1" + std::string(c.width - 1, '0'));
    EXPECT_EQ(lines[102], std::string(c.width, '0'));
    EXPECT_EQ(lines[201], std::string(c.width - 1, '0') + "1");
  }
}

TEST_F(ScreenDump, InfoNamesModeWidthCursorAndBeeps) {
  // The mode line holds the width as well, since both text modes are called "text" and differ only
  // there.
  struct Case {
    VideoMode mode;
    const char* mode_line;
  };
  machine->video.cursor_row = 23;
  machine->video.cursor_column = 7;
  machine->speaker.beeps = 3;
  machine->speaker.refusals = 1;
  for (Case c : {Case{VideoMode::text40, "mode=text\nwidth=40\n"},
                 Case{VideoMode::text80, "mode=text\nwidth=80\n"},
                 Case{VideoMode::graphics320, "mode=1\nwidth=40\n"},
                 Case{VideoMode::graphics640, "mode=2\nwidth=80\n"}}) {
    machine->video.mode = c.mode;
    EXPECT_EQ(dump_info(*machine), std::string(c.mode_line) + "cursor=23,7\nbeeps=3\nrefusals=1\n");
  }
}

// The three files of the dump "shot" of a graphics screen hold what the machine shows, byte
// for byte.
void expect_graphics_dump(const fs::path& folder, const MachineState& machine) {
  // The expected bytes are made from the machine as it is now, so this has to run before the test
  // changes the machine again.
  EXPECT_EQ(test::read_host_file(folder / "shot.pbm"), dump_pbm(machine));
  EXPECT_EQ(test::read_host_file(folder / "shot.txt"), dump_text(machine));
  EXPECT_EQ(test::read_host_file(folder / "shot.info"), dump_info(machine));
}

TEST_F(ScreenDump, WritesTheFilesOfItsModeOnly) {
  const test::ScratchFolder scratch("pq-dump");
  const fs::path& folder = scratch.path();
  std::string error;

  machine->video.mode = VideoMode::graphics640;
  ASSERT_TRUE(write_dump(*machine, folder, "shot", &error)) << error;
  expect_graphics_dump(folder, *machine);

  // The same name is used again on purpose: a text screen has no picture, and the one from the
  // graphics dump would otherwise pass for part of this one.
  machine->video.mode = VideoMode::text80;
  ASSERT_TRUE(write_dump(*machine, folder, "shot", &error)) << error;
  EXPECT_FALSE(fs::exists(folder / "shot.pbm")) << "the picture of the earlier dump stays behind";
  EXPECT_EQ(test::read_host_file(folder / "shot.info").substr(0, 10), "mode=text\n");

  // A missing folder is not made by write_dump; it fails and says why.
  EXPECT_FALSE(write_dump(*machine, folder / "missing", "shot", &error));
  EXPECT_FALSE(error.empty());
}

// A dump folder used before holds longer files of the same names (another mode, another
// program's screen); each new dump holds only itself, byte for byte.
TEST_F(ScreenDump, AnEarlierLongerDumpOfTheSameNameLeavesNothingBehind) {
  const test::ScratchFolder scratch("pq-dump");
  const fs::path& folder = scratch.path();
  for (const char* file : {"shot.txt", "shot.pbm", "shot.info"}) {
    // Longer than any of the new files: the picture of this mode has 200 rows of 321 bytes, about
    // 64,000. A file overwritten without being cut would still end in x's. A graphics mode is
    // chosen below so that all three files are written.
    std::ofstream(folder / file, std::ios::binary) << std::string(300'000, 'x');
  }
  std::string error;
  machine->video.mode = VideoMode::graphics320;
  ASSERT_TRUE(write_dump(*machine, folder, "shot", &error)) << error;
  expect_graphics_dump(folder, *machine);
}

}  // namespace
}  // namespace pq
