// Pixels of the graphics modes, and text drawn as pixels there.
#include <array>
#include <cstring>
#include <vector>

#include "machine/character_rom.h"
#include "machine/machine.h"
#include "screen_fixture.h"

namespace pq {
namespace {

using Pixels = ScreenTest;

std::array<uint8_t, 64> glyph_pixels(uint8_t code, uint8_t foreground) {
  std::array<uint8_t, 64> pixels{};
  for (int line = 0; line < 8; ++line) {
    for (int x = 0; x < 8; ++x) {
      bool set = kCharacterRom[code][line] & (0x80 >> x);
      pixels[static_cast<size_t>(line * 8 + x)] = set ? foreground : 0;
    }
  }
  return pixels;
}

TEST_F(Pixels, TextModesRefuseThem) {
  for (int width : {40, 80}) {
    SCOPED_TRACE(width);
    screen_.set_text_width(width);
    EXPECT_EQ(error_of([&] { screen_.set_pixel(0, 0); }), kIllegalFunctionCall);
    EXPECT_EQ(error_of([&] { screen_.clear_pixel(0, 0); }), kIllegalFunctionCall);
    EXPECT_EQ(error_of([&] { screen_.pixel_at(0, 0); }), kIllegalFunctionCall);
    EXPECT_EQ(video().pixels[0][0], 0);
  }
}

struct EdgeCase {
  int mode;
  int x, y;
  bool on_screen;
};

TEST_F(Pixels, EdgesOfTheScreen) {
  const EdgeCase cases[] = {
      {1, 0, 0, true},      {1, 319, 199, true},  {1, 0, 200, false}, {1, 320, 0, false},
      {1, -1, 0, false},    {1, 0, -1, false},    {1, 639, 0, false}, {2, 639, 199, true},
      {2, 640, 0, false},   {2, 320, 0, true},    {2, 0, 200, false}, {2, -32768, 32767, false},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x << "," << c.y);
    screen_.set_screen_mode(c.mode);
    screen_.clear_screen();
    uint8_t foreground = c.mode == 1 ? 3 : 1;
    screen_.set_pixel(c.x, c.y);
    EXPECT_EQ(screen_.pixel_at(c.x, c.y), c.on_screen ? foreground : -1);
    screen_.clear_pixel(c.x, c.y);
    EXPECT_EQ(screen_.pixel_at(c.x, c.y), c.on_screen ? 0 : -1);
    if (!c.on_screen) {
      // Nothing else was painted in its place.
      for (const auto& line : video().pixels) {
        for (uint8_t pixel : line) ASSERT_EQ(pixel, 0);
      }
    }
  }
}

// A run paints exactly what set_pixel and clear_pixel would, pixel by pixel, at the screen's
// edges too, and tells the monitors of the change once.
TEST_F(Pixels, ARunPaintsAsEachPixelWould) {
  struct RunCase {
    int mode;
    int x, y;
  };
  const RunCase cases[] = {{1, 0, 0}, {1, 300, 5}, {1, -3, 199}, {1, 5, 200}, {1, 0, -1}, {2, 600, 7}};
  // Any value but 0 lights a pixel, the high bit alone too.
  const std::vector<uint8_t> lit = {1, 0, 1, 0x0a, 0, 0, 0x80, 0xff, 1, 0, 1, 0, 0x7f, 1, 1, 1, 1, 1,
                                    1, 1, 0, 1, 1, 1, 0x81, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
  for (const RunCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.x << "," << c.y);
    auto other_machine = make_private_machine();
    Screen one_by_one(*other_machine);
    one_by_one.open_console();
    for (Screen* screen : {&screen_, &one_by_one}) {
      screen->set_screen_mode(c.mode);
      screen->clear_screen();
      // Something to paint over: every second pixel lit.
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 640; x += 2) screen->set_pixel(x, y);
      }
    }
    for (size_t i = 0; i < lit.size(); ++i) {
      const int x = c.x + static_cast<int>(i);
      if (lit[i]) {
        one_by_one.set_pixel(x, c.y);
      } else {
        one_by_one.clear_pixel(x, c.y);
      }
    }
    const bool any_change = std::memcmp(video().pixels, other_machine->video.pixels, sizeof video().pixels) != 0;
    const uint32_t before = video().generation.load();
    screen_.paint_pixel_run(c.x, c.y, lit);
    EXPECT_EQ(std::memcmp(video().pixels, other_machine->video.pixels, sizeof video().pixels), 0);
    EXPECT_EQ(video().generation.load() - before, any_change ? 1u : 0u);
    // The same run as a poster's blocks, whose blank is the pixel left unlit, paints the same
    // and changes nothing more.
    std::vector<uint8_t> blocks;
    for (uint8_t value : lit) blocks.push_back(value != 0 ? '*' : ' ');
    screen_.paint_pixel_run(c.x, c.y, blocks, ' ');
    EXPECT_EQ(std::memcmp(video().pixels, other_machine->video.pixels, sizeof video().pixels), 0);
    EXPECT_EQ(video().generation.load() - before, any_change ? 1u : 0u);
  }
  screen_.set_screen_mode(0);
  EXPECT_EQ(error_of([&] { screen_.paint_pixel_run(0, 0, lit); }), kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { screen_.paint_pixel_run(0, 0, {}); }), 0) << "an empty run paints nothing";
}

TEST_F(Pixels, ChangeOnlyTheirOwnPixel) {
  screen_.set_screen_mode(1);
  screen_.set_pixel(10, 20);
  int painted = 0;
  for (const auto& line : video().pixels) {
    for (uint8_t pixel : line) painted += pixel != 0;
  }
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(video().pixels[20][10], 3);
}

TEST_F(Pixels, BoxDrawingCharacterSetsExactlyItsGlyph) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    screen_.set_screen_mode(mode);
    uint8_t foreground = mode == 1 ? 3 : 1;
    // Paint the cells first: drawing must clear what the glyph leaves dark.
    for (int y = 8; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) screen_.set_pixel(x, y);
    }
    screen_.move_cursor(2, 1);
    screen_.print_text(char_text(201) + char_text(186), ItemEnd::stay);
    EXPECT_EQ(cell_pixels(2, 1), glyph_pixels(201, foreground));
    EXPECT_EQ(cell_pixels(2, 2), glyph_pixels(186, foreground));
    // The double vertical line: every line of the cell has two separate runs of set pixels.
    for (int line = 0; line < 8; ++line) {
      int runs = 0;
      for (int x = 0; x < 8; ++x) {
        bool set = screen_.pixel_at(8 + x, 8 + line) != 0;
        bool left_set = x > 0 && screen_.pixel_at(8 + x - 1, 8 + line) != 0;
        runs += set && !left_set;
      }
      EXPECT_EQ(runs, 2) << "line " << line;
    }
    // The corner opens to the right and down: its top left pixel stays dark, and its outer line
    // reaches the cell's right edge to join a horizontal line.
    EXPECT_EQ(screen_.pixel_at(0, 8), 0);
    bool joins_right = false;
    for (int line = 0; line < 8; ++line) joins_right |= screen_.pixel_at(7, 8 + line) != 0;
    EXPECT_TRUE(joins_right);
  }
}

TEST_F(Pixels, TextReplacesPaintedPixels) {
  screen_.set_screen_mode(1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 40; ++x) screen_.set_pixel(x, y);
  }
  screen_.print_text("AB  ", ItemEnd::stay);
  EXPECT_EQ(cell_pixels(1, 1), glyph_pixels('A', 3));
  EXPECT_EQ(cell_pixels(1, 2), glyph_pixels('B', 3));
  EXPECT_EQ(cell_pixels(1, 3), decltype(cell_pixels(1, 3)){});
  EXPECT_EQ(cell_pixels(1, 4), decltype(cell_pixels(1, 4)){});
  EXPECT_EQ(screen_.pixel_at(32, 0), 3);  // the fifth cell was not written
}

TEST_F(Pixels, PaintingOverText) {
  screen_.set_screen_mode(2);
  screen_.print_text(char_text(219), ItemEnd::stay);
  screen_.clear_pixel(3, 3);
  EXPECT_EQ(screen_.pixel_at(3, 3), 0);
  EXPECT_EQ(screen_.pixel_at(4, 3), 1);
}

TEST_F(Pixels, GraphicsTextLeavesTheCellsAlone) {
  screen_.set_screen_mode(1);
  write("A");
  EXPECT_EQ(video().cells[0][0], ' ');
}

}  // namespace
}  // namespace pq
