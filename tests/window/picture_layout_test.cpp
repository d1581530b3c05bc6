// The adapter's picture in the window: 4:3, crisp whole steps where they fit, centred.
#include "monitor/window/picture_layout.h"

#include <gtest/gtest.h>

#include "tests/window/case_name.h"

namespace pq {
namespace {

// Checks how the picture is sized and centred: a table gives exact rectangles for chosen windows,
// and a sweep over many window sizes checks the rules that hold for all of them. Smaller tests
// cover the whole steps per frame pixel and the size of the starting window. The frame is 200
// lines high throughout, and 320 or 640 pixels wide in the windows tested.
struct LayoutCase {
  const char* what;
  int native_width;
  int window_width, window_height;
  PictureRect expected;
};

// At 1920 x 1080 a 640 frame takes 2 steps across and 5 down, 1280 x 1000, leaving margins of 320
// and 40. At 100 x 50 no whole step fits: the height gives 50 * 4 / 3, rounded to 67, and x is 33
// / 2, cut to 16.
const LayoutCase kLayoutCases[] = {
    {"640 doubled across, five times down", 640, 1280, 1000, {0, 0, 1280, 1000}},
    {"320 four times across, five down", 320, 1280, 1000, {0, 0, 1280, 1000}},
    {"a 1280 x 1024 screen letterboxes", 640, 1280, 1024, {0, 12, 1280, 1000}},
    {"full HD keeps whole steps, pillarboxed", 640, 1920, 1080, {320, 40, 1280, 1000}},
    {"full HD in the 320 mode", 320, 1920, 1080, {320, 40, 1280, 1000}},
    {"1440p: three across, seven down", 640, 2560, 1440, {320, 20, 1920, 1400}},
    {"1440p in the 320 mode: six across, seven down", 320, 2560, 1440, {320, 20, 1920, 1400}},
    {"whole steps across when five down do not fit", 640, 1300, 980, {10, 10, 1280, 960}},
    {"a small window takes the exact 4:3", 640, 1024, 768, {0, 0, 1024, 768}},
    {"a tall window: whole steps across", 640, 800, 800, {80, 160, 640, 480}},
    {"a tall window letterboxes the exact 4:3", 640, 1000, 1200, {0, 225, 1000, 750}},
    {"a wide window pillarboxes whole steps", 640, 3000, 1000, {860, 0, 1280, 1000}},
    {"a tiny window still shows the picture", 640, 100, 50, {16, 0, 67, 50}},
    {"no window, no picture", 640, 0, 0, {0, 0, 0, 0}},
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.what; }

class PictureLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(PictureLayoutTest, Fits) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(fit_picture(c.native_width, 200, c.window_width, c.window_height), c.expected) << c.what;
}

// The prefix names this suite Windows/PictureLayoutTest, which keeps it apart from the plain tests
// below.
INSTANTIATE_TEST_SUITE_P(Windows, PictureLayoutTest, testing::ValuesIn(kLayoutCases), CaseName());

TEST(PictureLayoutTest, ScreenShapeStepsAreTheSmallestThatGive4To3) {
  EXPECT_EQ(screen_shape_steps(640, 200), (WholeSteps{2, 5}));
  EXPECT_EQ(screen_shape_steps(320, 200), (WholeSteps{4, 5}));
  // A frame without width has no shape to match and gets one step each way.
  EXPECT_EQ(screen_shape_steps(0, 200), (WholeSteps{1, 1}));
}

TEST(PictureLayoutTest, EveryWindowGetsACentred4To3PictureInside) {
  for (int native_width : {320, 640}) {
    // The odd strides mix odd and even sizes, so margins that cannot be split equally are tested
    // too.
    for (int width = 160; width <= 2600; width += 37) {
      for (int height = 120; height <= 1500; height += 29) {
        PictureRect r = fit_picture(native_width, 200, width, height);
        ASSERT_GE(r.x, 0);
        ASSERT_GE(r.y, 0);
        ASSERT_LE(r.x + r.width, width);
        ASSERT_LE(r.y + r.height, height);
        // The left and right margins may differ by one pixel: 2 * 16 + 67 - 100 is -1.
        ASSERT_LE(std::abs(2 * r.x + r.width - width), 1) << width << "x" << height;
        ASSERT_LE(std::abs(2 * r.y + r.height - height), 1) << width << "x" << height;
        const double aspect = static_cast<double>(r.width) / r.height;
        ASSERT_NEAR(aspect / (4.0 / 3.0), 1.0, kAspectTolerance + 0.01) << width << "x" << height;
        // Never much smaller than the window allows.
        const double exact_width = std::min(width, static_cast<int>(height * 4.0 / 3.0));
        // At 1920 x 1080 the exact width is 1440, so at least 1151 is required, and whole steps
        // give 1280.
        ASSERT_GE(r.width, 0.8 * exact_width - 1) << width << "x" << height;
      }
    }
  }
}

TEST(PictureLayoutTest, StartingWindowFitsTheDesktop) {
  WindowSize full_hd = initial_window_size(1856, 1016);
  EXPECT_EQ(full_hd.width, 1280);
  EXPECT_EQ(full_hd.height, 1000);
  WindowSize laptop = initial_window_size(1302, 704);
  EXPECT_EQ(laptop.height, 704);
  // The width follows from the height: 704 * 4 / 3 is 938.67, rounded to 939.
  EXPECT_EQ(laptop.width, 939);
}

}  // namespace
}  // namespace pq
