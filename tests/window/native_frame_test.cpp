// The picture the window shows, rendered from the machine's video state.
#include "monitor/window/native_frame.h"

#include <gtest/gtest.h>

#include "tests/window/case_name.h"

#include <cstring>

#include "machine/character_rom.h"
#include "machine/machine.h"

namespace pq {
namespace {

// Each test writes modes, cells, pixels or cursor fields straight into the video state of a
// private machine, calls render_frame and reads single pixels back from the NativeFrame it
// returns. The fixture owns the machine and hides the cursor at the start, so a test that wants
// one must switch it on. expect_glyph compares a cell with the character ROM bit by bit, while
// lit_pixels only counts what is not black. CursorTest reuses the same fixture for a table of
// cursor cases.
class NativeFrameTest : public testing::Test {
 protected:
  NativeFrameTest() : machine_(make_private_machine()), video_(machine_->video) {
    video_.cursor_shown = 0;
  }

  // The glyph of `code` in the cell whose top left pixel is (left, top), in `colour`.
  void expect_glyph(const NativeFrame& frame, int left, int top, uint8_t code, Rgb colour) {
    for (int line = 0; line < 8; ++line) {
      for (int x = 0; x < 8; ++x) {
        // Bit 7 of a ROM row is the leftmost pixel: a row byte of 0xC0 lights x 0 and 1 only.
        // Clear bits must be black, so stray pixels fail too.
        const bool set = kCharacterRom[code][line] & (0x80 >> x);
        ASSERT_EQ(frame.at(left + x, top + line), set ? colour : kBlack)
            << "code " << int{code} << " line " << line << " x " << x;
      }
    }
  }

  int lit_pixels(const NativeFrame& frame, int left, int top, int first_line) {
    int lit = 0;
    for (int line = first_line; line < 8; ++line) {
      for (int x = 0; x < 8; ++x) lit += frame.at(left + x, top + line) != kBlack;
    }
    return lit;
  }

  // Must stay declared before video_, which refers into this machine: members are initialised in
  // the order of their declaration.
  std::unique_ptr<MachineState> machine_;
  VideoState& video_;
};

TEST_F(NativeFrameTest, TextModesDrawCodePage437GlyphsInLightGrey) {
  // With an empty ROM row, a black frame could match the glyph of A, so the test stops here first.
  ASSERT_NE(kCharacterRom['A'][2], 0) << "the character ROM has no glyph for A";
  video_.mode = VideoMode::text80;
  video_.cells[0][0] = 'A';
  video_.cells[24][79] = 201;  // a frame's top left corner, bottom right of the screen
  video_.cells[12][40] = 1;    // the smiling face
  NativeFrame frame = render_frame(video_, true);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 200);
  expect_glyph(frame, 0, 0, 'A', kLightGrey);
  // Cells count from 0 as row, then column, so column 79 starts at x 632 and row 24 at y 192.
  expect_glyph(frame, 79 * 8, 24 * 8, 201, kLightGrey);
  expect_glyph(frame, 40 * 8, 12 * 8, 1, kLightGrey);
  expect_glyph(frame, 8, 0, ' ', kLightGrey);
}

TEST_F(NativeFrameTest, FortyColumnTextIs320PixelsWide) {
  video_.mode = VideoMode::text40;
  video_.cells[3][39] = 'Z';
  video_.cells[3][40] = 219;  // beyond the 40 columns: not shown
  NativeFrame frame = render_frame(video_, true);
  ASSERT_EQ(frame.width, 320);
  expect_glyph(frame, 39 * 8, 3 * 8, 'Z', kLightGrey);
}

TEST_F(NativeFrameTest, GraphicsModesShowPixelsNotCells) {
  video_.mode = VideoMode::graphics640;
  std::memset(video_.cells, 219, sizeof video_.cells);  // text cells mean nothing here
  video_.pixels[0][0] = 1;
  video_.pixels[199][639] = 1;
  NativeFrame frame = render_frame(video_, true);
  ASSERT_EQ(frame.width, 640);
  EXPECT_EQ(frame.at(0, 0), kWhite);
  // This pixel lies inside the first text cell, so it would be lit if the cells filled with 219
  // were drawn.
  EXPECT_EQ(frame.at(1, 0), kBlack);
  EXPECT_EQ(frame.at(639, 199), kWhite);
}

TEST_F(NativeFrameTest, Mode1ShowsColour3WhiteOn320Pixels) {
  video_.mode = VideoMode::graphics320;
  video_.pixels[10][0] = 3;
  video_.pixels[10][1] = 1;
  video_.pixels[10][2] = 2;
  video_.pixels[10][319] = 3;
  video_.pixels[10][320] = 3;  // beyond the 320 pixels
  NativeFrame frame = render_frame(video_, true);
  ASSERT_EQ(frame.width, 320);
  EXPECT_EQ(frame.at(0, 10), kWhite);
  EXPECT_NE(frame.at(1, 10), kBlack);
  EXPECT_NE(frame.at(2, 10), kBlack);
  // Colours 1 and 2 are held only to being visible and distinct; their exact shades are left open.
  EXPECT_NE(frame.at(1, 10), frame.at(2, 10));
  EXPECT_EQ(frame.at(319, 10), kWhite);
  EXPECT_EQ(frame.at(3, 10), kBlack);
}

struct CursorCase {
  const char* what;
  VideoMode mode;
  bool shown, insert, lit;
  int first_lit_line;  // 8: no cursor
};

// GoogleTest finds this overload by the type's namespace and prints the name in failures instead
// of the raw bytes of the struct.
void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.what; }

// Adds WithParamInterface rather than TestWithParam, because the fixture already derives from
// testing::Test and a second copy of that base would be ambiguous.
class CursorTest : public NativeFrameTest, public testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTest, ShowsOnlyWhereTheAdapterShowsIt) {
  const CursorCase& c = GetParam();
  video_.mode = c.mode;
  video_.cursor_row = 5;
  video_.cursor_column = 7;
  video_.cursor_shown = c.shown;
  video_.cursor_insert = c.insert;
  NativeFrame frame = render_frame(video_, c.lit);
  // Cursor positions count from 1, so row 5, column 7 is the cell at x 48, y 32.
  const int left = 6 * 8, top = 4 * 8;
  EXPECT_EQ(lit_pixels(frame, left, top, 0), (8 - c.first_lit_line) * 8) << c.what;
  // The same count from the whole cell and from first_lit_line proves that nothing above that line
  // is lit: for the underline both are 16.
  EXPECT_EQ(lit_pixels(frame, left, top, c.first_lit_line), (8 - c.first_lit_line) * 8) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cursor, CursorTest,
    testing::Values(CursorCase{"text underline", VideoMode::text80, true, false, true, 6},
                    CursorCase{"text insert: lower half", VideoMode::text40, true, true, true, 4},
                    CursorCase{"blink's dark phase", VideoMode::text80, true, false, false, 8},
                    CursorCase{"hidden", VideoMode::text80, false, false, true, 8},
                    CursorCase{"graphics: whole cell", VideoMode::graphics640, true, false, true, 0},
                    CursorCase{"graphics insert: lower half", VideoMode::graphics320, true, true,
                               true, 4},
                    CursorCase{"graphics hidden", VideoMode::graphics320, false, false, true, 8}),
    CaseName());

TEST_F(NativeFrameTest, GraphicsCursorInvertsTheCell) {
  video_.mode = VideoMode::graphics640;
  video_.pixels[0][0] = 1;  // one lit pixel in the cell at row 1, column 1
  video_.cursor_row = 1;
  video_.cursor_column = 1;
  video_.cursor_shown = 1;
  NativeFrame frame = render_frame(video_, true);
  // The lit pixel goes dark while its neighbour lights up, which tells inversion from painting a
  // solid block.
  EXPECT_EQ(frame.at(0, 0), kBlack);
  EXPECT_EQ(frame.at(1, 0), kWhite);
  EXPECT_EQ(frame.at(8, 0), kBlack);  // the next cell is untouched
}

TEST_F(NativeFrameTest, ACursorOutsideTheGridShowsNowhere) {
  video_.cursor_shown = 1;
  // Positions count from 1, so row 0 and the first row or column past the grid are the near
  // misses; 255 is the largest value the uint8_t fields hold.
  for (auto [mode, row, column] : {std::tuple{VideoMode::text80, 0, 1}, {VideoMode::text80, 26, 1},
                                   {VideoMode::text80, 1, 81}, {VideoMode::text40, 1, 41},
                                   {VideoMode::graphics320, 255, 255}}) {
    video_.mode = mode;
    video_.cursor_row = static_cast<uint8_t>(row);
    video_.cursor_column = static_cast<uint8_t>(column);
    NativeFrame frame = render_frame(video_, true);
    for (Rgb pixel : frame.pixels) ASSERT_EQ(pixel, kBlack) << row << "," << column;
  }
}

}  // namespace
}  // namespace pq
