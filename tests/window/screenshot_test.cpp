// Screenshots: the picture as the window shows it, a PNG file in the drive folder, never
// replacing one.
#include "monitor/window/screenshot.h"

#include "tests/window/png_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace pq {
namespace {

namespace fs = std::filesystem;

// A black frame with a white diagonal from the top left and one grey pixel at the right end of the
// top row, so a picture that is shifted, mirrored or cut at the edge no longer matches.
NativeFrame test_frame(int width) {
  NativeFrame frame{width, 200, std::vector<Rgb>(static_cast<size_t>(width) * 200, kBlack)};
  for (int i = 0; i < 200; ++i) frame.pixels[static_cast<size_t>(i) * width + i] = kWhite;
  frame.pixels[static_cast<size_t>(width) - 1] = kLightGrey;
  return frame;
}

class ScreenshotTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() / ("pq_shots_" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(ScreenshotTest, SavesThePictureShapedAsTheWindowShowsIt) {
  // 640 pixels doubled across and five times down, 320 four times across: 1280 x 1000 both.
  for (auto [width, across, down] : {std::tuple{640, 2, 5}, {320, 4, 5}}) {
    const NativeFrame frame = test_frame(width);
    ScreenshotResult result = save_screenshot(frame, folder_.string());
    ASSERT_TRUE(result.saved) << result.error;
    ReadPng png = read_png(result.path);
    ASSERT_TRUE(png.ok);
    // The size is asserted before the loop because x / across and y / down stay inside the frame
    // only for a 1280 x 1000 picture.
    ASSERT_EQ(png.width, 1280);
    ASSERT_EQ(png.height, 1000);
    int wrong = 0;
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        // Each screen pixel is traced back to its frame pixel by whole division: at 640 wide, (5,
        // 7) belongs to frame pixel (2, 1).
        if (png.pixels[static_cast<size_t>(y) * png.width + x] != frame.at(x / across, y / down)) {
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels that are not their frame pixel's block, " << width;
    EXPECT_EQ(png.per_unit_x, 1u) << "square pixels";
    EXPECT_EQ(png.per_unit_y, 1u);
  }
}

TEST_F(ScreenshotTest, TakesTheFirstFreeNameAndLeavesOtherFilesAlone) {
  // The stream is a temporary, so the file is written and closed by the end of the statement. The
  // lengths, 5 and 6 bytes, show later that neither file was touched.
  std::ofstream(folder_ / "PQSHOT01.PNG") << "first";
  std::ofstream(folder_ / "pqshot02.png") << "second";  // the same name to the DOS disk
  ScreenshotResult result = save_screenshot(test_frame(640), folder_.string());
  ASSERT_TRUE(result.saved) << result.error;
  EXPECT_EQ(fs::path(result.path).filename(), "PQSHOT03.PNG");
  EXPECT_EQ(fs::file_size(folder_ / "PQSHOT01.PNG"), 5u);
  EXPECT_EQ(fs::file_size(folder_ / "pqshot02.png"), 6u);
}

TEST_F(ScreenshotTest, NeverReplacesAFile) {
  const fs::path path = folder_ / "TAKEN.PNG";
  std::ofstream(path) << "poster";
  // Calls write_png directly, since save_screenshot would look for a free name instead of meeting
  // the taken one.
  ScreenshotResult result = write_png(test_frame(320), path.string());
  EXPECT_FALSE(result.saved);
  EXPECT_FALSE(result.error.empty());
  EXPECT_EQ(fs::file_size(path), 6u);
}

TEST_F(ScreenshotTest, AFolderThatCannotBeWrittenIsAnError) {
  // The folder is never created, so the failure does not depend on the permissions of whoever runs
  // the test.
  ScreenshotResult result = save_screenshot(test_frame(640), (folder_ / "missing").string());
  EXPECT_FALSE(result.saved);
  EXPECT_FALSE(result.error.empty());
}

TEST_F(ScreenshotTest, NinetyNineScreenshotsFillTheNames) {
  for (int i = 1; i <= 99; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "PQSHOT%02d.PNG", i);
    std::ofstream(folder_ / name) << "x";
  }
  ScreenshotResult result = save_screenshot(test_frame(640), folder_.string());
  EXPECT_FALSE(result.saved);
  // The message has to name the last name tried, which tells the user that the numbers ran out.
  EXPECT_NE(result.error.find("PQSHOT99"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace pq
