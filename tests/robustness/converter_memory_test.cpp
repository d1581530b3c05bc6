// The converter's memory does not grow with the picture: the real command's peak resident memory
// on a large picture against a small one of the same kind, and for a PNG of large blocks against
// one of single pixels.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/convert/made_pictures.h"
#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// What the old whole-picture decoding took for the large pictures here is hundreds of
// megabytes; rows folded as they come take a few. AddressSanitizer's own overhead does not grow
// with the picture either.
constexpr long kGrowthBoundKilobytes = 24 * 1024;

struct ConvertRun {
  int status = -1;
  long peak_kilobytes = 0;
};

ConvertRun run_convert(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{PQ_CONVERT};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

// Stripes of 100 pixels, which compress well and still make every row a real one.
std::vector<unsigned char> stripes(int width, int height, int channels) {
  std::vector<unsigned char> values(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        values[(static_cast<size_t>(y) * width + x) * channels + c] = ((x + y) / 100) % 2 ? 255 : 0;
      }
    }
  }
  return values;
}

class ConverterMemory : public testing::Test {
 protected:
  ConverterMemory() { fs::create_directories(folder_); }
  ~ConverterMemory() override { fs::remove_all(folder_); }
  std::string at(const std::string& name) const { return (folder_ / name).string(); }

  // The peak of converting `large` less that of `small`, both to posters.
  long growth(const std::string& small, const std::string& large, const std::vector<std::string>& options = {}) {
    std::vector<std::string> small_run{"to-poster", at(small), at("SMALL.PIC")};
    std::vector<std::string> large_run{"to-poster", at(large), at("LARGE.PIC")};
    small_run.insert(small_run.end(), options.begin(), options.end());
    large_run.insert(large_run.end(), options.begin(), options.end());
    const ConvertRun small_result = run_convert(small_run);
    const ConvertRun large_result = run_convert(large_run);
    EXPECT_EQ(small_result.status, 0);
    EXPECT_EQ(large_result.status, 0);
    return large_result.peak_kilobytes - small_result.peak_kilobytes;
  }

  fs::path folder_ = fs::temp_directory_path() / ("pq_converter_memory_" + std::to_string(getpid()));
};

TEST_F(ConverterMemory, AGreatPictureTakesNoMoreMemoryThanASmallOne) {
  struct Case {
    const char* kind;
    int large_width, large_height;
  };
  for (const Case& c : {Case{"png", 6000, 6000}, Case{"interlaced png", 4000, 4000}, Case{"jpeg", 6000, 4000}}) {
    SCOPED_TRACE(c.kind);
    const std::string kind = c.kind;
    const bool jpeg = kind == "jpeg";
    const bool interlaced = kind == "interlaced png";
    for (const auto& [name, width, height] : {std::tuple{std::string("small"), 300, 200},
                                              std::tuple{std::string("large"), c.large_width, c.large_height}}) {
      const auto values = stripes(width, height, jpeg ? 3 : 1);
      const fs::path path = folder_ / name;
      ASSERT_TRUE(jpeg ? test::write_jpeg(path, width, height, JCS_RGB, values)
                       : test::write_png(path, width, height, PNG_COLOR_TYPE_GRAY, 8, values, interlaced));
    }
    EXPECT_LT(growth("small", "large"), kGrowthBoundKilobytes);
  }
}

TEST_F(ConverterMemory, APngOfLargeBlocksTakesNoMoreMemoryThanOneOfPixels) {
  // A full poster of 133 x 200 blocks.
  const auto values = stripes(133, 200, 1);
  ASSERT_TRUE(test::write_png(folder_ / "poster.png", 133, 200, PNG_COLOR_TYPE_GRAY, 8, values));
  ASSERT_EQ(run_convert({"to-poster", at("poster.png"), at("FULL.PIC"), "--blocks", "1"}).status, 0);
  const ConvertRun pixels = run_convert({"to-png", at("FULL.PIC"), at("pixels.png"), "--block", "1"});
  const ConvertRun blocks = run_convert({"to-png", at("FULL.PIC"), at("blocks.png"), "--block", "64"});
  ASSERT_EQ(pixels.status, 0);
  ASSERT_EQ(blocks.status, 0);
  EXPECT_LT(blocks.peak_kilobytes - pixels.peak_kilobytes, kGrowthBoundKilobytes);
  // And the 8512 x 12800 picture comes back as the poster it was.
  ASSERT_EQ(run_convert({"to-poster", at("blocks.png"), at("BACK.PIC"), "--blocks", "64"}).status, 0);
  EXPECT_EQ(test::read_host_file(folder_ / "BACK.PIC"), test::read_host_file(folder_ / "FULL.PIC"));
}

}  // namespace
}  // namespace pq
