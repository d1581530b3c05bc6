// The picture kept through a dialogue: what the dialogue wrote over, from the cursor's row on,
// and everything a scroll moved, is put back as it was.
#include "editor/picture_keeper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/screen.h"
#include "machine/machine.h"

namespace pq::editor {
namespace {

// A poster of every third pixel lit over the whole screen, so that every cell holds picture.
void paint_poster(Screen& screen) {
  for (int y = 0; y < 200; ++y) {
    for (int x = (y % 3); x < 320; x += 3) screen.set_pixel(x, y);
  }
}

TEST(PictureKeeper, PutsBackWhatADialogueWroteOverOrScrolled) {
  struct Case {
    const char* what;
    int row, column;  // where the dialogue begins
    int characters;   // how many it writes from there
    bool line_end;    // and then a line end
  };
  const Case cases[] = {
      {"within its row", 23, 20, 15, true},
      {"wrapping into the next row", 23, 20, 30, false},
      {"a line end from the bottom row, which scrolls", 23, 20, 30, true},
      {"wrapping past the bottom, which scrolls", 23, 20, 70, false},
      {"from the top, wrapping", 1, 1, 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto machine = make_private_machine();
    Screen screen(*machine);
    screen.open_console();
    screen.set_screen_mode(1);
    paint_poster(screen);
    constexpr size_t kKeptBytes = 24 * 8 * sizeof machine->video.pixels[0];
    const std::vector<uint8_t> before(&machine->video.pixels[0][0], &machine->video.pixels[0][0] + kKeptBytes);
    screen.move_cursor(c.row, c.column);
    PictureKeeper keeper;
    keeper.keep(screen);
    for (int i = 0; i < c.characters; ++i) screen.write_character('#');
    if (c.line_end) screen.end_line();
    keeper.put_back(screen);
    // Rows 1 to 24 as they were; row 25 never scrolls and is no part of the picture kept.
    EXPECT_EQ(std::memcmp(before.data(), machine->video.pixels, kKeptBytes), 0);
  }
}

}  // namespace
}  // namespace pq::editor
