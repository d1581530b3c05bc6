#include "monitor/terminal/terminal_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "machine/character_rom.h"
#include "machine/machine.h"
#include "machine/video_modes.h"

namespace pq {
namespace {

// The dots of a braille cell back as bits `y * 2 + x`; none for a space.
unsigned dots_of(char32_t cell) {
  if (cell == U' ') return 0;
  EXPECT_GE(cell, 0x2800u);
  EXPECT_LE(cell, 0x28FFu);
  static constexpr unsigned kUnicodeBit[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
  unsigned dots = 0;
  for (int dot = 0; dot < 8; ++dot) {
    if ((cell - 0x2800u) & kUnicodeBit[dot]) dots |= 1u << dot;
  }
  return dots;
}

class TerminalPictureTest : public ::testing::Test {
 protected:
  void set_mode(VideoMode mode) { machine->video.mode = mode; }
  // A character written in a graphics mode: its glyph's pixels.
  void paint_glyph(int row, int column, int code) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        machine->video.pixels[row * 8 + y][column * 8 + x] = (kCharacterRom[code][y] >> (7 - x)) & 1 ? 3 : 0;
      }
    }
  }
  void paint_text(int row, int column, const std::string& text) {
    for (char c : text) paint_glyph(row, column++, static_cast<uint8_t>(c));
  }
  TerminalPicture render(TerminalView view, TerminalSize terminal = {320, 60}) {
    TerminalPicture picture;
    render_picture(machine->video, machine->video.mode, view, terminal, picture);
    EXPECT_EQ(picture.cells.size(), static_cast<size_t>(picture.size.columns) * picture.size.rows);
    return picture;
  }
  // Whether the screen shows the pixel lit, as the window draws it: a text mode as its glyphs.
  bool screen_pixel(int x, int y) const {
    const VideoState& video = machine->video;
    if (is_graphics_mode(video.mode)) return video.pixels[y][x] != 0;
    return (kCharacterRom[video.cells[y / 8][x / 8]][y % 8] >> (7 - x % 8)) & 1;
  }
  // The exact view's dots against every pixel of the screen.
  void expect_every_pixel(const TerminalPicture& picture) {
    const int width = text_width_of(machine->video.mode) * 8;
    ASSERT_EQ(picture.size, (TerminalSize{width / 2, 50}));
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool dot = (dots_of(picture.at(x / 2, y / 4)) >> ((y % 4) * 2 + x % 2)) & 1;
        ASSERT_EQ(dot, screen_pixel(x, y)) << "pixel " << x << ", " << y;
      }
    }
  }
  std::u32string row_text(const TerminalPicture& picture, int row, int from, int count) {
    std::u32string text;
    for (int column = from; column < from + count; ++column) text += picture.at(column, row);
    return text;
  }

  std::unique_ptr<MachineState> machine = make_private_machine();
};

TEST_F(TerminalPictureTest, TheExactViewIsEveryPixelOfTheScreenDotForDot) {
  // Random pixels, and over them text, a frame and a filled block, as the editor draws.
  for (VideoMode mode : {VideoMode::graphics320, VideoMode::graphics640}) {
    SCOPED_TRACE(static_cast<int>(mode));
    machine = make_private_machine();
    set_mode(mode);
    std::mt19937 random(7);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < pixel_width_of(mode); ++x) machine->video.pixels[y][x] = random() % 3 == 0 ? 1 : 0;
    }
    paint_text(8, 20, " W = White Blocks");
    paint_text(0, 19, "\xC9\xCD\xCD\xBB");
    paint_glyph(24, 0, 219);
    paint_glyph(23, 0, '_');
    expect_every_pixel(render(TerminalView::exact));
  }
}

TEST_F(TerminalPictureTest, TheExactViewOfATextScreenIsItsGlyphsDots) {
  for (VideoMode mode : {VideoMode::text40, VideoMode::text80}) {
    machine = make_private_machine();
    set_mode(mode);
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < text_width_of(mode); ++column) {
        machine->video.cells[row][column] = static_cast<uint8_t>(row * 80 + column);
      }
    }
    expect_every_pixel(render(TerminalView::exact));
  }
}

TEST_F(TerminalPictureTest, GridViewsShowACellThatIsAGlyphAsTextAndOtherCellsAsDotsOfSeveralPixels) {
  struct Case {
    const char* what;
    VideoMode mode;
    TerminalView view;
    std::u32string row_0;  // the first cells of terminal row 0
    char32_t pixel_cell;   // terminal cell 0 of row 2, where pixel (3, 19) is set
  };
  const Case cases[] = {
      // Mode 1 in 80 columns: each dot 2 x 2 pixels; the letters fullwidth, the frame drawn on.
      {"wide", VideoMode::graphics320, TerminalView::wide,
       std::u32string(U"Ｗ") + kRightHalf + U"  " + U"╔═" + U"══" + U"╗ " + U"█" + U"█", U'⠐'},
      // In 40 columns each dot is 4 x 2 pixels, and so in mode 2's 80.
      {"grid", VideoMode::graphics320, TerminalView::grid, U"W ╔═╗█", U'⠂'},
      {"mode 2", VideoMode::graphics640, TerminalView::grid, U"W ╔═╗█", U'⠂'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine = make_private_machine();
    set_mode(c.mode);
    paint_text(0, 0, "W \xC9\xCD\xBB\xDB");
    machine->video.pixels[19][3] = 1;
    const TerminalPicture picture = render(c.view);
    EXPECT_EQ(picture.size, picture_size(c.mode, c.view));
    EXPECT_EQ(row_text(picture, 0, 0, static_cast<int>(c.row_0.size())), c.row_0);
    EXPECT_EQ(picture.at(0, 2), c.pixel_cell);
    EXPECT_EQ(picture.at(1, 2), U' ');
  }
}

TEST(WideForm, EachCharacterTakesBothColumnsOfItsCell) {
  struct Case {
    uint8_t code;
    WideForm form;
  };
  const Case cases[] = {
      {' ', {U' ', U' '}},     {0, {U' ', U' '}},       {'A', {U'Ａ', kRightHalf}},
      {'z', {U'ｚ', kRightHalf}}, {'0', {U'０', kRightHalf}}, {'=', {U'＝', kRightHalf}},
      {'~', {U'～', kRightHalf}}, {'!', {U'！', kRightHalf}}, {201, {U'╔', U'═'}},
      {205, {U'═', U'═'}},      {187, {U'╗', U' '}},     {186, {U'║', U' '}},
      {196, {U'─', U'─'}},      {218, {U'┌', U'─'}},     {191, {U'┐', U' '}},
      {219, {U'█', U'█'}},      {221, {U'█', U' '}},     {222, {U' ', U'█'}},
      {130, {U'é', U' '}},
  };
  for (const Case& c : cases) EXPECT_EQ(wide_form(c.code), c.form) << static_cast<int>(c.code);
}

// The 25 rows in 24 or 25 terminal rows with the status line: blank rows are left out, the
// lowest first, never the row of line input; with none blank, the last two rows share one.
TEST_F(TerminalPictureTest, AShortTerminalLeavesOutBlankRowsOrSharesTheLastTwo) {
  struct Case {
    const char* what;
    std::vector<int> text_rows;  // rows (from 0) with a letter at their start
    int cursor_row;              // line input waits there (from 0); -1 for none
    int terminal_rows;
    std::vector<int> row_at;  // where each text row shows, -1 left out
  };
  // Rows from 0 in order, with some rows left out and the rest moved up to follow.
  auto leaving_out = [](std::initializer_list<int> out) {
    std::vector<int> rows(25);
    int at = 0;
    for (int row = 0; row < 25; ++row) rows[row] = std::find(out.begin(), out.end(), row) != out.end() ? -1 : at++;
    return rows;
  };
  std::vector<int> every(25);
  for (int row = 0; row < 25; ++row) every[row] = row;
  std::vector<int> all_but_10 = every;
  all_but_10.erase(all_but_10.begin() + 10);
  std::vector<int> shared = every;
  shared[24] = 23;
  const Case cases[] = {
      {"the editor's panel", {0, 21}, -1, 24, leaving_out({23, 24})},
      {"one row to spare", {0, 21}, -1, 25, leaving_out({24})},
      {"room for all", {0, 24}, -1, 26, every},
      {"a drawing down to the bottom", all_but_10, -1, 25, leaving_out({10})},
      {"line input on a blank row", {0, 21}, 24, 24, leaving_out({22, 23})},
      {"nothing blank", every, -1, 24, shared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine = make_private_machine();
    set_mode(VideoMode::graphics320);
    for (int row : c.text_rows) paint_glyph(row, 0, 'A' + row);
    machine->video.cursor_shown = c.cursor_row >= 0;
    machine->video.cursor_row = static_cast<uint8_t>(c.cursor_row + 1);
    machine->video.cursor_column = 1;
    const TerminalPicture picture = render(TerminalView::wide, {80, c.terminal_rows});
    std::vector<int> row_at(picture.text_row_at.begin(), picture.text_row_at.end());
    EXPECT_EQ(row_at, c.row_at);
    for (int row : c.text_rows) {
      if (c.row_at[row] < 0 || (c.row_at == shared && row >= 23)) continue;  // shared rows are dots
      EXPECT_EQ(picture.at(0, c.row_at[row]), U'Ａ' + row) << "row " << row;
    }
  }
}

TEST_F(TerminalPictureTest, TheSharedRowShowsBothRowsAsDotsTwiceAsTall) {
  set_mode(VideoMode::graphics320);
  for (int row = 0; row < 25; ++row) paint_glyph(row, 39, '|');
  machine->video.pixels[184][0] = 3;  // row 24's top line: the first dot row
  machine->video.pixels[199][2] = 3;  // row 25's bottom line: the last dot row
  const TerminalPicture picture = render(TerminalView::wide, {80, 24});
  ASSERT_EQ(picture.size, (TerminalSize{80, 24}));
  EXPECT_EQ(picture.at(0, 23), U'⢁') << "dot 1 for (0, 184), dot 8 for (2, 199)";
  EXPECT_EQ(picture.at(0, 22), U' ');
}

// The program switches modes while the monitor renders (another process; here a thread): the
// picture keeps the size of the mode it was made for and is never written past its end, which
// the sanitizer build sees at once.
TEST(TerminalPictureRace, AModeSwitchedDuringTheRenderStaysInsideThePicture) {
  auto machine = make_private_machine();
  std::atomic<bool> done{false};
  std::thread program([&] {
    const VideoMode modes[] = {VideoMode::text80, VideoMode::graphics320, VideoMode::text40,
                               VideoMode::graphics640};
    for (int i = 0; !done.load(); ++i) {
      std::atomic_ref<VideoMode>(machine->video.mode).store(modes[i % 4], std::memory_order_relaxed);
    }
  });
  TerminalPicture picture;
  const TerminalView views[] = {TerminalView::exact, TerminalView::wide, TerminalView::grid, TerminalView::clipped};
  for (int i = 0; i < 2000; ++i) {
    const VideoMode seen = std::atomic_ref<VideoMode>(machine->video.mode).load();
    const TerminalView view = views[i % 4];
    if (view == TerminalView::wide && text_width_of(seen) != 40) continue;
    render_picture(machine->video, seen, view, {320, 24 + i % 3}, picture);
    ASSERT_EQ(picture.cells.size(), static_cast<size_t>(picture.size.columns) * picture.size.rows);
  }
  done.store(true);
  program.join();
}

TEST(Braille, DotsAreNumberedAsUnicodeNumbersThem) {
  EXPECT_EQ(braille_of(0), U' ');
  EXPECT_EQ(braille_of(0xFF), U'\u28FF');
  EXPECT_EQ(braille_of(1u << 2), U'\u2802');  // left, second row: dot 2
  EXPECT_EQ(braille_of(1u << 3), U'\u2810');  // right, second row: dot 5
  EXPECT_EQ(braille_of((1u << 6) | (1u << 7)), U'\u28C0');
}

}  // namespace
}  // namespace pq
