// The frame scaled into the window's pixels, and the repaint of only what changed.
#include "monitor/window/picture_scaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/window/case_name.h"

namespace pq {
namespace {

// A frame whose every pixel differs from its neighbours, so a wrong source pixel shows.
NativeFrame patterned_frame(int width, int height) {
  NativeFrame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) frame.pixels[static_cast<size_t>(y) * width + x] = static_cast<Rgb>(y * 1000 + x);
  }
  return frame;
}

struct Window {
  int width;
  int height;
  std::vector<uint32_t> pixels;

  Window(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0xDEAD) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct ScaleCase {
  const char* what;
  int frame_width, frame_height;
  int window_width, window_height;
  PictureRect place;
};

class PictureScalerTest : public testing::TestWithParam<ScaleCase> {
 protected:
  // The whole frame painted into a window of the case's size.
  static Window painted_whole(const ScaleCase& c, const NativeFrame& frame) {
    Window window(c.window_width, c.window_height);
    PictureScaler(c.frame_width, c.frame_height, c.place).paint(frame, c.place, window.pixels.data(), window.width);
    return window;
  }
};

// Every window pixel of the place shows the frame pixel under its centre, and nothing outside
// the place is touched.
TEST_P(PictureScalerTest, EveryWindowPixelShowsTheFramePixelUnderItsCentre) {
  const ScaleCase& c = GetParam();
  const NativeFrame frame = patterned_frame(c.frame_width, c.frame_height);
  const Window window = painted_whole(c, frame);
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      const bool inside = x >= c.place.x && x < c.place.x + c.place.width && y >= c.place.y &&
                          y < c.place.y + c.place.height;
      if (!inside) {
        ASSERT_EQ(window.at(x, y), 0xDEADu) << x << "," << y;
        continue;
      }
      const double centre_x = (x - c.place.x + 0.5) * c.frame_width / c.place.width;
      const double centre_y = (y - c.place.y + 0.5) * c.frame_height / c.place.height;
      ASSERT_EQ(window.at(x, y), frame.at(static_cast<int>(centre_x), static_cast<int>(centre_y)))
          << x << "," << y;
    }
  }
}

// A changed cell repainted alone gives the same window as the whole new frame painted.
TEST_P(PictureScalerTest, RepaintingTheChangedAreaEqualsAWholePaint) {
  const ScaleCase& c = GetParam();
  const NativeFrame before = patterned_frame(c.frame_width, c.frame_height);
  const PictureScaler scaler(c.frame_width, c.frame_height, c.place);
  for (const FrameArea cell : {FrameArea{0, 0, 8, 8}, FrameArea{c.frame_width - 8, c.frame_height - 4, 8, 4},
                               FrameArea{13, 101, 1, 1}, FrameArea{40, 96, 8, 8}}) {
    NativeFrame after = before;
    for (int y = cell.y; y < cell.y + cell.height; ++y) {
      for (int x = cell.x; x < cell.x + cell.width; ++x) after.pixels[static_cast<size_t>(y) * after.width + x] ^= 0xFFFFFF;
    }
    const std::optional<FrameArea> changed = changed_area(before, after);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(*changed, cell);

    Window repainted(c.window_width, c.window_height);
    scaler.paint(before, c.place, repainted.pixels.data(), repainted.width);
    const PictureRect area = scaler.window_area_of(*changed);
    scaler.paint(after, area, repainted.pixels.data(), repainted.width);
    EXPECT_EQ(repainted.pixels, painted_whole(c, after).pixels) << "cell at " << cell.x << "," << cell.y;
    // The area holds nothing that did not change: its pixels all come from the cell.
    if (c.place.width >= c.frame_width && c.place.height >= c.frame_height) {
      for (int x = area.x; x < area.x + area.width; ++x) {
        const int source = scaler.frame_column_of(x);
        EXPECT_TRUE(source >= cell.x && source < cell.x + cell.width) << x;
      }
    }
  }
}

// An area painted apart, into a buffer of its own at any offset (the row of cells the X server
// blinks), holds the pixels a paint of the window gives there.
TEST_P(PictureScalerTest, AnAreaPaintedApartIsThatAreaOfTheWindow) {
  const ScaleCase& c = GetParam();
  const NativeFrame frame = patterned_frame(c.frame_width, c.frame_height);
  const PictureScaler scaler(c.frame_width, c.frame_height, c.place);
  const Window whole = painted_whole(c, frame);
  const PictureRect row = scaler.window_area_of(FrameArea{0, 96, c.frame_width, 8});
  ASSERT_GT(row.width, 0);
  constexpr int kMargin = 3;  // the area lands this far into its buffer, which is wider
  const int pitch = row.width + 2 * kMargin;
  std::vector<uint32_t> apart(static_cast<size_t>(pitch) * (row.height + kMargin), 0xDEAD);
  scaler.paint_at(frame, row, apart.data() + kMargin * pitch + kMargin, pitch);
  for (int y = 0; y < row.height + kMargin; ++y) {
    for (int x = 0; x < pitch; ++x) {
      const uint32_t got = apart[static_cast<size_t>(y) * pitch + x];
      const bool inside = y >= kMargin && x >= kMargin && x < kMargin + row.width;
      ASSERT_EQ(got, inside ? whole.at(row.x + x - kMargin, row.y + y - kMargin) : 0xDEADu) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, PictureScalerTest,
    testing::Values(
        ScaleCase{"640 x 200 twice across and five times down", 640, 200, 1400, 1100, {60, 50, 1280, 1000}},
        ScaleCase{"320 x 200 four times across and five times down", 320, 200, 1280, 1000, {0, 0, 1280, 1000}},
        ScaleCase{"640 x 200 fitted unevenly to 4:3", 640, 200, 1000, 760, {0, 5, 1000, 750}},
        ScaleCase{"640 x 200 in a window smaller than the frame", 640, 200, 320, 240, {0, 0, 320, 240}},
        ScaleCase{"one to one", 320, 200, 320, 200, {0, 0, 320, 200}}),
    CaseName{});

TEST(ChangedArea, IsTheBoxAroundEveryChangeOrNothing) {
  const NativeFrame frame = patterned_frame(640, 200);
  EXPECT_FALSE(changed_area(frame, frame).has_value());
  NativeFrame two_changes = frame;
  two_changes.pixels[10 * 640 + 600] = 1;
  two_changes.pixels[150 * 640 + 3] = 1;
  EXPECT_EQ(changed_area(frame, two_changes), (FrameArea{3, 10, 598, 141}));
  // A mode switch changes the frame's size: all of it is new.
  const NativeFrame narrower = patterned_frame(320, 200);
  EXPECT_EQ(changed_area(frame, narrower), (FrameArea{0, 0, 320, 200}));
  EXPECT_EQ(changed_area(NativeFrame{}, frame), (FrameArea{0, 0, 640, 200}));
}

}  // namespace
}  // namespace pq
