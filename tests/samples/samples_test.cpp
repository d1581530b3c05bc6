// The sample posters a new drive is given, as the build made them: each one a poster the editor
// loads, the large ones filling the whole canvas, none of them empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>

#include "convert/poster.h"

namespace pq {
namespace {

struct SampleCase {
  const char* name;
  int columns;
  int rows;
};

class Samples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(Samples, AreWholePostersOfTheirShape) {
  const SampleCase& c = GetParam();
  auto read = read_poster_file(std::string(PQ_BUILD_SAMPLES_DIR) + "/" + c.name);
  ASSERT_TRUE(std::holds_alternative<Poster>(read)) << std::get<ConvertError>(read).message;
  const Poster& poster = std::get<Poster>(read);
  EXPECT_EQ(poster.columns, c.columns);
  EXPECT_EQ(poster.rows, c.rows);
  const auto white = std::count(poster.white.begin(), poster.white.end(), true);
  EXPECT_GT(white, 0) << "no white block";
  EXPECT_LT(white, static_cast<long>(poster.white.size())) << "no black block";
}

INSTANTIATE_TEST_SUITE_P(
    Built, Samples,
    ::testing::Values(SampleCase{"BEDQUILT.PIC", kPosterColumns, kPosterRows},
                      SampleCase{"MOON.PIC", kPosterColumns, kPosterRows},
                      SampleCase{"BANNER.PIC", 120, 60}, SampleCase{"QUILT.PIC", 16, 16}),
    [](const ::testing::TestParamInfo<SampleCase>& param) {
      std::string name = param.param.name;
      return name.substr(0, name.find('.'));
    });

// The converted picture is a picture: the moon's middle white, the sky above the hills mostly
// black, not the noise of a grey dithered all over.
TEST(Samples, TheConvertedMoonShowsAMoonInANightSky) {
  auto read = read_poster_file(std::string(PQ_BUILD_SAMPLES_DIR) + "/MOON.PIC");
  ASSERT_TRUE(std::holds_alternative<Poster>(read));
  const Poster& poster = std::get<Poster>(read);
  auto share = [&](int left, int top, int width, int height) {
    int white = 0;
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) white += poster.at(x, y);
    }
    return static_cast<double>(white) / (width * height);
  };
  EXPECT_GT(share(50, 60, 30, 20), 0.6) << "the moon's middle";
  EXPECT_LT(share(0, 0, 20, 20), 0.15) << "the sky in the corner";
  EXPECT_LT(share(0, 185, 133, 15), 0.05) << "the hills";
}

}  // namespace
}  // namespace pq
