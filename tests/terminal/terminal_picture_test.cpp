#include "monitor/terminal/terminal_picture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "machine/character_rom.h"
#include "machine/machine.h"

namespace pq {
namespace {

struct ViewCase {
  VideoMode mode;
  TerminalSize terminal;
  TerminalView view;
};

TEST(TerminalView, TheExactPictureWhereItFitsElseTheTextGridElseCutOff) {
  const ViewCase cases[] = {
      {VideoMode::text80, {80, 25}, TerminalView::exact},
      {VideoMode::text80, {79, 40}, TerminalView::clipped},
      {VideoMode::text40, {40, 24}, TerminalView::clipped},
      {VideoMode::graphics320, {160, 50}, TerminalView::exact},
      {VideoMode::graphics320, {159, 60}, TerminalView::reduced},
      {VideoMode::graphics320, {200, 49}, TerminalView::reduced},
      {VideoMode::graphics320, {40, 25}, TerminalView::reduced},
      {VideoMode::graphics320, {39, 25}, TerminalView::clipped},
      {VideoMode::graphics640, {320, 51}, TerminalView::exact},
      {VideoMode::graphics640, {160, 51}, TerminalView::reduced},
      {VideoMode::graphics640, {80, 24}, TerminalView::clipped},
  };
  for (const ViewCase& c : cases) {
    EXPECT_EQ(choose_view(c.mode, c.terminal), c.view)
        << static_cast<int>(c.mode) << " in " << c.terminal.columns << " x " << c.terminal.rows;
  }
  EXPECT_EQ(exact_terminal_size(VideoMode::graphics320), (TerminalSize{160, 51}));
  EXPECT_EQ(exact_terminal_size(VideoMode::graphics640), (TerminalSize{320, 51}));
  EXPECT_EQ(exact_terminal_size(VideoMode::text40), (TerminalSize{40, 26}));
}

TEST(TerminalView, TheStatusLineNamesTheViewTheExactSizeAndTheMonitorsKeys) {
  const std::string reduced = status_text(VideoMode::graphics640, TerminalView::reduced, false);
  EXPECT_NE(reduced.find("reduced"), std::string::npos) << reduced;
  EXPECT_NE(reduced.find("320 x 51"), std::string::npos) << reduced;
  EXPECT_NE(reduced.find("F11: Ctrl+Break"), std::string::npos) << reduced;
  EXPECT_NE(reduced.find("F12: leave"), std::string::npos) << reduced;
  EXPECT_LE(reduced.size(), 80u) << "fits an 80-column terminal";
  EXPECT_NE(status_text(VideoMode::text80, TerminalView::clipped, false).find("80 x 26"), std::string::npos);
  EXPECT_NE(status_text(VideoMode::graphics320, TerminalView::exact, false).find("exact"), std::string::npos);
  EXPECT_NE(status_text(VideoMode::graphics320, TerminalView::exact, true).find("ended"), std::string::npos);
}

class TerminalPictureTest : public ::testing::Test {
 protected:
  void set_mode(VideoMode mode) { machine->video.mode = mode; }
  void paint_glyph(int row, int column, int code) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        machine->video.pixels[row * 8 + y][column * 8 + x] = (kCharacterRom[code][y] >> (7 - x)) & 1 ? 3 : 0;
      }
    }
  }
  TerminalPicture render(TerminalView view) {
    TerminalPicture picture;
    render_picture(machine->video, view, picture);
    return picture;
  }
  // Every cell blank but the one given.
  void expect_only(const TerminalPicture& picture, int column, int row, char32_t shown) {
    for (int y = 0; y < picture.size.rows; ++y) {
      for (int x = 0; x < picture.size.columns; ++x) {
        const char32_t expected = x == column && y == row ? shown : U' ';
        ASSERT_EQ(picture.at(x, y), expected) << "cell " << x << ", " << y;
      }
    }
  }

  std::unique_ptr<MachineState> machine = make_private_machine();
};

struct PixelCase {
  VideoMode mode;
  int x, y;
  int column, row;
  char32_t braille;
};

TEST_F(TerminalPictureTest, TheExactViewShowsEachPixelAsItsBrailleDot) {
  const PixelCase cases[] = {
      {VideoMode::graphics320, 0, 0, 0, 0, U'\u2801'},      // dot 1
      {VideoMode::graphics320, 1, 0, 0, 0, U'\u2808'},      // dot 4
      {VideoMode::graphics320, 5, 6, 2, 1, U'\u2820'},      // dot 6
      {VideoMode::graphics320, 0, 3, 0, 0, U'\u2840'},      // dot 7
      {VideoMode::graphics320, 319, 199, 159, 49, U'\u2880'},  // dot 8
      {VideoMode::graphics640, 639, 0, 319, 0, U'\u2808'},
      {VideoMode::graphics640, 200, 101, 100, 25, U'\u2802'},  // dot 2
  };
  for (const PixelCase& c : cases) {
    machine = make_private_machine();
    set_mode(c.mode);
    machine->video.pixels[c.y][c.x] = c.mode == VideoMode::graphics320 ? 3 : 1;
    SCOPED_TRACE("pixel " + std::to_string(c.x) + ", " + std::to_string(c.y));
    TerminalPicture picture = render(TerminalView::exact);
    EXPECT_EQ(picture.size, picture_size(c.mode, TerminalView::exact));
    expect_only(picture, c.column, c.row, c.braille);
  }
}

TEST_F(TerminalPictureTest, TheReducedViewKeepsALonePixelAsADotOfItsCell) {
  const PixelCase cases[] = {
      {VideoMode::graphics320, 0, 0, 0, 0, U'\u2801'},
      {VideoMode::graphics320, 5, 6, 0, 0, U'\u2880'},  // right column, bottom row of the cell
      {VideoMode::graphics320, 319, 199, 39, 24, U'\u2880'},
      {VideoMode::graphics640, 639, 199, 79, 24, U'\u2880'},
      {VideoMode::graphics640, 8 * 10 + 3, 8 * 2 + 2, 10, 2, U'\u2802'},
  };
  for (const PixelCase& c : cases) {
    machine = make_private_machine();
    set_mode(c.mode);
    machine->video.pixels[c.y][c.x] = 1;
    SCOPED_TRACE("pixel " + std::to_string(c.x) + ", " + std::to_string(c.y));
    TerminalPicture picture = render(TerminalView::reduced);
    EXPECT_EQ(picture.size.rows, 25);
    expect_only(picture, c.column, c.row, c.braille);
  }
}

TEST_F(TerminalPictureTest, ACellThatIsAGlyphIsItsCharacterInBothViews) {
  set_mode(VideoMode::graphics320);
  paint_glyph(2, 4, 'A');
  TerminalPicture reduced = render(TerminalView::reduced);
  expect_only(reduced, 4, 2, U'A');
  TerminalPicture exact = render(TerminalView::exact);
  expect_only(exact, 16, 4, U'A');
}

TEST_F(TerminalPictureTest, TheExactViewKeepsFilledAreasAsDots) {
  set_mode(VideoMode::graphics320);
  paint_glyph(0, 0, 219);  // every pixel of the cell set, the full block's glyph
  EXPECT_EQ(render(TerminalView::reduced).at(0, 0), U'\u2588');
  TerminalPicture exact = render(TerminalView::exact);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(exact.at(x, y), U'\u28FF') << x << ", " << y;
  }
}

TEST_F(TerminalPictureTest, TextModesShowEachCodesCharacter) {
  set_mode(VideoMode::text40);
  machine->video.cells[0][0] = 201;
  machine->video.cells[0][1] = 1;
  machine->video.cells[0][2] = 0;
  machine->video.cells[24][39] = 'z';
  TerminalPicture picture = render(TerminalView::exact);
  EXPECT_EQ(picture.size, (TerminalSize{40, 25}));
  EXPECT_EQ(picture.at(0, 0), U'\u2554');  // ╔
  EXPECT_EQ(picture.at(1, 0), U'\u263A');  // ☺
  EXPECT_EQ(picture.at(2, 0), U' ');
  EXPECT_EQ(picture.at(39, 24), U'z');
}

// The program switches modes while the monitor renders (another process; here a thread): the
// picture keeps the size of the mode it began with and is never written past its end, which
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
  for (int i = 0; i < 3000; ++i) {
    render_picture(machine->video, TerminalView::exact, picture);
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

namespace pq {
namespace {

// The programs change the mode in shared memory whenever they like, also while the monitor
// renders: the picture must be filled for the size it was made for. In a terminal that shows
// both graphics modes exactly, a picture made for 320 x 200 pixels and filled for 640 writes
// far past its end, which the sanitizer build reports at once.
TEST(TerminalPictureRender, AModeChangedWhileThePictureIsRenderedStaysInsideIt) {
  std::unique_ptr<MachineState> machine = make_private_machine();
  VideoState& video = machine->video;
  std::atomic<bool> stopping{false};
  std::thread programs([&] {
    const VideoMode modes[] = {VideoMode::text80, VideoMode::graphics640, VideoMode::graphics320,
                               VideoMode::text40};
    while (!stopping.load()) {
      for (VideoMode mode : modes) std::atomic_ref<VideoMode>(video.mode).store(mode);
    }
  });
  TerminalPicture picture;
  for (int round = 0; round < 2000; ++round) {
    const VideoMode seen = std::atomic_ref<VideoMode>(video.mode).load();
    render_picture(video, choose_view(seen, {320, 51}), picture);
    ASSERT_EQ(picture.cells.size(), static_cast<size_t>(picture.size.columns) * picture.size.rows);
  }
  stopping.store(true);
  programs.join();
}

}  // namespace
}  // namespace pq
