// Pictures in and out of poster files, on small pictures each test makes itself.
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <cstddef>
#include <jpeglib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "convert/convert_command.h"
#include "convert/halftone.h"
#include "convert/picture.h"
#include "convert/poster.h"
#include "convert/poster_png.h"
#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A grey PNG, 8 bits, the values as given (sRGB-encoded).
void write_grey_png(const fs::path& path, int width, int height, const std::vector<png_byte>& values) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, values.data(), 0, nullptr), 0);
}

void write_grey_jpeg(const fs::path& path, int width, int height, const std::vector<JSAMPLE>& values) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row[] = {const_cast<JSAMPLE*>(values.data()) + info.next_scanline * width};
    jpeg_write_scanlines(&info, row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// The bytes of a poster file as the editor saves it: the lines, the mark, the record filled.
std::string saved_bytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  bytes += '\x1a';
  bytes.resize((bytes.size() + 127) / 128 * 128, '\x1a');
  return bytes;
}

Poster random_poster(int columns, int rows, unsigned seed) {
  std::mt19937 random(seed);
  Poster poster{columns, rows, {}};
  for (int i = 0; i < columns * rows; ++i) poster.white.push_back(random() % 3 == 0);
  return poster;
}

double white_share(const Poster& poster) {
  return static_cast<double>(std::count(poster.white.begin(), poster.white.end(), true)) /
         static_cast<double>(poster.white.size());
}

// A small picture read whole: its light (over black) and its cover, pixel by pixel.
struct WholePicture : PictureRows {
  int width = 0, height = 0;
  std::vector<float> light, cover;
  std::optional<ConvertError> failure;

  std::variant<RowsWanted, ConvertError> begin(int w, int h) override { return RowsWanted{w, h, true}; }
  void start_rows(int w, int h) override {
    width = w;
    height = h;
    light.assign(static_cast<size_t>(w) * h, -1);
    cover.assign(static_cast<size_t>(w) * h, -1);
  }
  void add_row(const PixelRow& row) override {
    for (int i = 0; i < row.count; ++i) {
      const size_t at = static_cast<size_t>(row.y) * width + row.first_x + static_cast<size_t>(i) * row.step;
      EXPECT_EQ(light[at], -1) << "a pixel comes twice";
      light[at] = row.light[i];
      cover[at] = row.cover != nullptr ? row.cover[i] : 1.0f;
    }
  }
};

WholePicture read_whole(const std::string& path) {
  WholePicture picture;
  picture.failure = read_picture(path, picture);
  EXPECT_FALSE(picture.failure) << picture.failure->message;
  return picture;
}

class ConvertTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("pq_convert_" + std::to_string(getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  int convert(const std::vector<std::string>& arguments) { return run_convert_command(arguments); }
  std::string at(const std::string& name) const { return (folder_ / name).string(); }
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

TEST(PosterSizeTest, APictureFitsWithTheBlocksShape) {
  struct Case {
    int width, height;
    PosterSize size;
  };
  // A block is 1.2 times as tall as wide: 240 square pixels of height fill 200 rows.
  const Case cases[] = {
      {133, 240, {133, 200}}, {266, 480, {133, 200}}, {1330, 1200, {133, 100}},
      {1000, 10, {133, 1}},   {10, 1000, {2, 200}},   {2, 2, {133, 111}},
      {1, 1, {133, 111}},     {640, 480, {133, 83}},
  };
  for (const Case& c : cases) {
    PosterSize size = fitting_size(c.width, c.height);
    EXPECT_EQ(size.columns, c.size.columns) << c.width << "x" << c.height;
    EXPECT_EQ(size.rows, c.size.rows) << c.width << "x" << c.height;
  }
}

TEST(HalftoneTest, GreyBecomesItsShareOfWhiteBlocks) {
  for (float light : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f}) {
    BlockLight flat{133, 200, std::vector<float>(133 * 200, light)};
    Poster poster = diffused(flat);
    EXPECT_NEAR(white_share(poster), light, 0.01) << light;
  }
}

TEST(HalftoneTest, AreaMeansKeepTheLightOfWhatTheyCover) {
  // Left half white, right half black, shrunk by 3 across: the middle block covers both.
  BlockLight picture{9, 1, {1, 1, 1, 1, 0, 0, 0, 0, 0}};
  BlockLight shrunk = resampled(picture, {3, 1});
  ASSERT_EQ(shrunk.light.size(), 3u);
  EXPECT_FLOAT_EQ(shrunk.light[0], 1.0f);
  EXPECT_NEAR(shrunk.light[1], 1.0f / 3, 1e-6);
  EXPECT_FLOAT_EQ(shrunk.light[2], 0.0f);
}

TEST_F(ConvertTest, APictureBecomesAPosterFileInTheEditorsForm) {
  // 4 x 2 pixels of white and black, scaled to 133 x 55 blocks.
  write_grey_png(at("small.png"), 4, 2, {255, 0, 255, 0, 0, 0, 255, 255});
  ASSERT_EQ(convert({"to-poster", at("small.png"), at("SMALL.PIC")}), 0);
  const std::string bytes = test::read_host_file(at("SMALL.PIC"));
  ASSERT_EQ(bytes.size() % 128, 0u);
  const size_t mark = bytes.find('\x1a');
  ASSERT_NE(mark, std::string::npos);
  EXPECT_EQ(bytes.find_first_not_of('\x1a', mark), std::string::npos) << "nothing but marks after the mark";
  const std::string text = bytes.substr(0, mark);
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find("\r\n", from);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  ASSERT_EQ(lines.size(), 55u);
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), 133u);
    ASSERT_EQ(line.find_first_not_of("* "), std::string::npos);
  }
  // Blocks 0 to 32 of the top row cover only the first pixel, white; 34 to 65 only the black one.
  EXPECT_EQ(lines[0].substr(0, 33), std::string(33, '*'));
  EXPECT_EQ(lines[0].substr(34, 32), std::string(32, ' '));
  EXPECT_EQ(lines[54].substr(0, 66), std::string(66, ' '));
  EXPECT_EQ(lines[54].substr(67), std::string(66, '*'));
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"SMALL.PIC", "small.png"}));
}

TEST_F(ConvertTest, AJpegBecomesAPosterAsThePngOfTheSamePictureDoes) {
  std::vector<unsigned char> values(64 * 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) values[y * 64 + x] = x < 32 ? 255 : 0;
  }
  write_grey_jpeg(at("half.jpg"), 64, 48, values);
  write_grey_png(at("half.png"), 64, 48, values);
  ASSERT_EQ(convert({"to-poster", at("half.jpg"), at("JPEG.PIC")}), 0);
  ASSERT_EQ(convert({"to-poster", at("half.png"), at("PNG.PIC")}), 0);
  auto from_jpeg = read_poster_file(at("JPEG.PIC"));
  auto from_png = read_poster_file(at("PNG.PIC"));
  ASSERT_TRUE(std::holds_alternative<Poster>(from_jpeg));
  ASSERT_TRUE(std::holds_alternative<Poster>(from_png));
  const Poster& jpeg = std::get<Poster>(from_jpeg);
  const Poster& png = std::get<Poster>(from_png);
  ASSERT_EQ(jpeg.columns, 133);
  ASSERT_EQ(jpeg.rows, 83);
  int differing = 0;
  for (size_t i = 0; i < jpeg.white.size(); ++i) differing += jpeg.white[i] != png.white[i];
  // JPEG's ringing at the one edge may move a few blocks, no more.
  EXPECT_LT(differing, 40);
  EXPECT_NEAR(white_share(jpeg), 0.5, 0.02);
}

TEST_F(ConvertTest, PosterToPngToPosterIsExact) {
  struct Case {
    int columns, rows;
    std::string block;  // empty: the default 5x6
  };
  const Case cases[] = {{1, 1, ""}, {7, 3, ""}, {133, 200, ""}, {40, 25, "1"}, {13, 9, "3x2"}};
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " " + c.block);
    Poster poster = random_poster(c.columns, c.rows, seed++);
    ASSERT_FALSE(write_poster_file(poster, at("A.PIC")));
    const std::string original = test::read_host_file(at("A.PIC"));
    std::vector<std::string> to_png{"to-png", at("A.PIC"), at("a.png")};
    std::vector<std::string> to_poster{"to-poster", at("a.png"), at("B.PIC"), "--blocks",
                                       c.block.empty() ? "5x6" : c.block};
    if (!c.block.empty()) to_png.insert(to_png.end(), {"--block", c.block});
    ASSERT_EQ(convert(to_png), 0);
    ASSERT_EQ(convert(to_poster), 0);
    EXPECT_EQ(test::read_host_file(at("B.PIC")), original);
  }
}

TEST_F(ConvertTest, APosterIsReadAsTheEditorLoadsIt) {
  // CR alone ends a line as CR LF does; a short line is black to the poster's width.
  write_bytes(at("RAGGED.PIC"), std::string("* *\r\n*\r  *\x1a*****"));
  ASSERT_EQ(convert({"to-png", at("RAGGED.PIC"), at("ragged.png"), "--block", "1"}), 0);
  const WholePicture read = read_whole(at("ragged.png"));
  ASSERT_EQ(read.width, 3);
  ASSERT_EQ(read.height, 3);
  const std::vector<float> expected{1, 0, 1, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(read.light, expected);
  // The smallest file the editor saves: one blank.
  write_bytes(at("BLANK.PIC"), saved_bytes({" "}));
  ASSERT_EQ(convert({"to-png", at("BLANK.PIC"), at("blank.png")}), 0);
  ASSERT_EQ(convert({"to-poster", at("blank.png"), at("BACK.PIC"), "--blocks", "5x6"}), 0);
  EXPECT_EQ(test::read_host_file(at("BACK.PIC")), saved_bytes({" "}));
}

TEST_F(ConvertTest, BadInputIsNamedAndLeavesTheOldFileAsItWas) {
  const std::string old_poster = saved_bytes({"**", "  "});
  write_bytes(at("OLD.PIC"), old_poster);
  write_bytes(at("old.png"), "an old picture");
  write_bytes(at("text.png"), "not a picture at all");
  write_grey_png(at("whole.png"), 10, 12, std::vector<png_byte>(120, 255));
  write_bytes(at("cut.png"), test::read_host_file(at("whole.png")).substr(0, 60));
  std::vector<unsigned char> grey(16 * 16, 128);
  write_grey_jpeg(at("whole.jpg"), 16, 16, grey);
  write_bytes(at("cut.jpg"), test::read_host_file(at("whole.jpg")).substr(0, 20));
  write_bytes(at("FOREIGN.PIC"), "* *\r\n*x*\r\n\x1a");
  write_bytes(at("LF.PIC"), "**\n**\n\x1a");
  write_bytes(at("EMPTY.PIC"), "");
  write_bytes(at("MARK.PIC"), "\x1a");
  write_grey_png(at("wide.png"), 134 * 5, 6, std::vector<png_byte>(134 * 5 * 6, 0));

  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"to-poster", at("text.png"), at("OLD.PIC")}, "neither a PNG nor a JPEG"},
      {{"to-poster", at("cut.png"), at("OLD.PIC")}, "PNG image is damaged"},
      {{"to-poster", at("cut.jpg"), at("OLD.PIC")}, "JPEG image is damaged"},
      {{"to-poster", at("missing.png"), at("OLD.PIC")}, "cannot be read: No such file or directory"},
      {{"to-poster", at("whole.png"), at("OLD.PIC"), "--blocks", "3x5"}, "no whole number of 3 x 5 blocks"},
      {{"to-poster", at("wide.png"), at("OLD.PIC"), "--blocks", "5x6"}, "134 x 1 blocks, more than"},
      {{"to-png", at("FOREIGN.PIC"), at("old.png")}, "line 2 holds a character other than"},
      {{"to-png", at("LF.PIC"), at("old.png")}, "line 1 holds a character other than"},
      {{"to-png", at("EMPTY.PIC"), at("old.png")}, "no blocks"},
      {{"to-png", at("MARK.PIC"), at("old.png")}, "no blocks"},
      {{"to-png", at("MISSING.PIC"), at("old.png")}, "MISSING.PIC: cannot be read: No such file or directory"},
      {{"to-png", at("OLD.PIC"), at("old.png"), "--block", "64x64"}, ""},  // fits: the control
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    testing::internal::CaptureStderr();
    const int status = convert(c.arguments);
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.message.empty()) {
      EXPECT_EQ(status, 0) << said;
      write_bytes(at("old.png"), "an old picture");
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_EQ(test::read_host_file(at("OLD.PIC")), old_poster);
    EXPECT_EQ(test::read_host_file(at("old.png")), "an old picture");
  }
  for (const std::string& name : folder_names()) EXPECT_NE(name[0], '.') << "a half-written file is left: " << name;
}

TEST_F(ConvertTest, AWrongCommandLineIsStatusTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"to-gif", "a", "b"},
      {"to-png", "a"},
      {"to-png", "a", "b", "c"},
      {"to-png", "a", "b", "--block"},
      {"to-png", "a", "b", "--block", "0"},
      {"to-png", "a", "b", "--block", "65"},
      {"to-png", "a", "b", "--block", "5x"},
      {"to-png", "a", "b", "--block", "x6"},
      {"to-poster", "a", "b", "--scale", "2"},
  };
  for (const auto& arguments : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(convert(arguments), 2) << testing::PrintToString(arguments);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Usage:"), std::string::npos);
  }
  EXPECT_TRUE(folder_names().empty());
}

}  // namespace
}  // namespace pq
