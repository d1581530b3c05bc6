// Pictures in and out of poster files, on small pictures each test makes itself.
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <cstddef>
#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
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
#include "tests/convert/made_pictures.h"
#include "console/file_channel.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

void write_bytes(const fs::path& path, const std::string& bytes) { test::put_file(path, bytes); }
using test::write_grey_jpeg;
using test::write_grey_png;

// The bytes of a poster file as the editor saves it: the lines, the mark, the record filled.
std::string saved_bytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  bytes += '\x1a';
  // Rounds up to whole records of 128 bytes: the lines "**" and two blanks give 8 bytes, the mark
  // makes 9, and (9 + 127) / 128 * 128 is 128. A length that is already a multiple stays, with no
  // further record.
  bytes.resize((bytes.size() + 127) / 128 * 128, '\x1a');
  return bytes;
}

// About a third of the blocks are white. The standard fixes the sequence of mt19937 for a seed, so
// a failing poster comes back on the next run.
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

  // Answers with the size it was offered, so the rows arrive without being scaled down.
  std::variant<RowsWanted, ConvertError> begin(int w, int h) override { return RowsWanted{w, h, true}; }
  void start_rows(int w, int h) override {
    width = w;
    height = h;
    // Light and cover run from 0 to 1, so -1 marks a pixel that has not come yet. add_row relies
    // on it to notice a pixel given twice, which is why start_rows has to come first.
    light.assign(static_cast<size_t>(w) * h, -1);
    cover.assign(static_cast<size_t>(w) * h, -1);
  }
  void add_row(const PixelRow& row) override {
    for (int i = 0; i < row.count; ++i) {
      // The pixels of a row may be spread out, as in the passes of an interlaced PNG. With width
      // 48, y 8, first_x 4 and step 8, the pixel i = 2 goes to 8 * 48 + 4 + 2 * 8 = 404.
      const size_t at = static_cast<size_t>(row.y) * width + row.first_x + static_cast<size_t>(i) * row.step;
      EXPECT_EQ(light[at], -1) << "a pixel comes twice";
      light[at] = row.light[i];
      // A null cover means that the row has no transparency, so its pixels count as fully opaque.
      cover[at] = row.cover != nullptr ? row.cover[i] : 1.0f;
    }
  }
};

WholePicture read_whole(const std::string& path) {
  WholePicture picture;
  picture.failure = read_picture(path, picture);
  // The message is streamed only when the expectation fails, so an empty failure is never
  // dereferenced. An ASSERT could not stand here, because it returns without a value.
  EXPECT_FALSE(picture.failure) << picture.failure->message;
  return picture;
}

class ConvertTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folders.
    folder_ = fs::temp_directory_path() / ("pq_convert_" + std::to_string(getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the command inside the test process: the return value is the exit status, and gtest can
  // capture what it writes to standard error.
  int convert(const std::vector<std::string>& arguments) { return run_convert_command(arguments); }
  std::string at(const std::string& name) const { return (folder_ / name).string(); }
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    // The order of a directory listing is unspecified; sorted, it can be compared with a fixed
    // list.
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
  // 640 x 480 fills the width: 133 * 480 / 640 / 1.2 is 83.1, so 83 rows. 10 x 1000 fills the
  // height instead: 200 * 1.2 * 10 / 1000 is 2.4, so 2 columns. 2 x 2 is enlarged to 133 / 1.2 =
  // 110.8, so 111 rows.
  for (const Case& c : cases) {
    PosterSize size = fitting_size(c.width, c.height);
    EXPECT_EQ(size.columns, c.size.columns) << c.width << "x" << c.height;
    EXPECT_EQ(size.rows, c.size.rows) << c.width << "x" << c.height;
  }
}

TEST(HalftoneTest, GreyBecomesItsShareOfWhiteBlocks) {
  for (float light : {0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 1.0f}) {
    // 133 x 200 is 26600 blocks, so the tolerance of 0.01 allows 266 of them to be off.
    BlockLight flat{133, 200, std::vector<float>(133 * 200, light)};
    Poster poster = diffused(flat);
    EXPECT_NEAR(white_share(poster), light, 0.01) << light;
  }
}

TEST(HalftoneTest, AreaMeansKeepTheLightOfWhatTheyCover) {
  // Left half white, right half black, shrunk by 3 across: the middle block covers both.
  BlockLight picture{9, 1, {1, 1, 1, 1, 0, 0, 0, 0, 0}};
  // Each of the three blocks averages three pixels. The middle one covers pixels 3, 4 and 5, of
  // which only pixel 3 is white, hence a third.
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
  // Cuts the text at each CR LF. A last line without its ending would fail here instead of being
  // dropped.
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
  // One pixel is 133 / 4 = 33.25 blocks wide. Block 33 lies across the first edge and may come out
  // either way, so it is not checked.
  EXPECT_EQ(lines[0].substr(34, 32), std::string(32, ' '));
  EXPECT_EQ(lines[54].substr(0, 66), std::string(66, ' '));
  // In the bottom row the edge lies at 66.5: blocks 0 to 65 are black, 66 is mixed and left out,
  // and 67 to 132 are the 66 white ones.
  EXPECT_EQ(lines[54].substr(67), std::string(66, '*'));
  // The whole folder is compared, so a temporary file left behind would fail the test.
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
  // Checked before std::get, which would throw if the reader had returned an error instead of a
  // poster.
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
    // A single number means a square block, so "1" gives one pixel for each block.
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
    // The way back names its block size in each case. Without --blocks the picture would be fitted
    // to the poster's full size and halftoned, and the blocks would not come back one for one.
    std::vector<std::string> to_poster{"to-poster", at("a.png"), at("B.PIC"), "--blocks",
                                       c.block.empty() ? "5x6" : c.block};
    // Left out for the empty cases, so reading them back as 5x6 also proves what the default of
    // to-png is.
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
  // One block becomes a picture of 5 x 6 black pixels, which --blocks 5x6 turns back into one
  // blank.
  ASSERT_EQ(convert({"to-png", at("BLANK.PIC"), at("blank.png")}), 0);
  ASSERT_EQ(convert({"to-poster", at("blank.png"), at("BACK.PIC"), "--blocks", "5x6"}), 0);
  EXPECT_EQ(test::read_host_file(at("BACK.PIC")), saved_bytes({" "}));
}

TEST_F(ConvertTest, BadInputIsNamedAndLeavesTheOldFileAsItWas) {
  const std::string old_poster = saved_bytes({"**", "  "});
  write_bytes(at("OLD.PIC"), old_poster);
  write_bytes(at("old.png"), "an old picture");
  write_bytes(at("text.png"), "not a picture at all");
  // 10 x 12 pixels are 2 x 2 blocks of 5 x 6, but 3 divides no width of 10 and 5 no height of 12;
  // the 3x5 case below uses that.
  write_grey_png(at("whole.png"), 10, 12, std::vector<png_byte>(120, 255));
  // The first bytes survive the cut, so the file is still taken for a PNG and reported as damaged,
  // not as an unknown kind.
  write_bytes(at("cut.png"), test::read_host_file(at("whole.png")).substr(0, 60));
  std::vector<unsigned char> grey(16 * 16, 128);
  write_grey_jpeg(at("whole.jpg"), 16, 16, grey);
  write_bytes(at("cut.jpg"), test::read_host_file(at("whole.jpg")).substr(0, 20));
  write_bytes(at("FOREIGN.PIC"), "* *\r\n*x*\r\n\x1a");
  write_bytes(at("LF.PIC"), "**\n**\n\x1a");
  write_bytes(at("EMPTY.PIC"), "");
  write_bytes(at("MARK.PIC"), "\x1a");
  // One block wider than a poster's 133 columns, and a whole number of blocks otherwise, so only
  // the size can be refused.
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
    // The control row succeeds and really writes old.png, so the old content is put back before
    // the next comparison.
    if (c.message.empty()) {
      EXPECT_EQ(status, 0) << said;
      write_bytes(at("old.png"), "an old picture");
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    // Both old files are checked after each refusal, whichever of them was the target.
    EXPECT_EQ(test::read_host_file(at("OLD.PIC")), old_poster);
    EXPECT_EQ(test::read_host_file(at("old.png")), "an old picture");
  }
  for (const std::string& name : folder_names()) EXPECT_NE(name[0], '.') << "a half-written file is left: " << name;
}

TEST_F(ConvertTest, AWrongCommandLineIsStatusTwo) {
  // The block sizes 0 and 65 lie just outside the accepted range, whose upper end 64 is used in
  // the test above. --background and --any-name are good options of to-poster and wrong only with
  // to-png.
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
      {"to-poster", "a", "b", "--background"},
      {"to-poster", "a", "b", "--background", "grey"},
      {"to-png", "a", "b", "--background", "white"},
      {"to-png", "a", "b", "--any-name"},
  };
  for (const auto& arguments : cases) {
    testing::internal::CaptureStderr();
    // Status 2 tells a wrong command line from an input or output that failed, which is 1.
    EXPECT_EQ(convert(arguments), 2) << testing::PrintToString(arguments);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Usage:"), std::string::npos);
  }
  EXPECT_TRUE(folder_names().empty());
}

}  // namespace
}  // namespace pq

namespace pq {
namespace {

// The bytes of a PNG put together chunk by chunk, for files libpng itself would not write.
std::string png_chunk(const std::string& type, const std::string& data) {
  // PNG stores its numbers with the highest byte first, whatever the host does; the casts keep the
  // low 8 bits of each shift.
  auto be32 = [](uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
  };
  const std::string typed = type + data;
  // The checksum covers the type and the data but not the length in front of them.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
  return be32(static_cast<uint32_t>(data.size())) + typed + be32(static_cast<uint32_t>(crc));
}

// A grey 8-bit PNG of `width` x `height` whose pixel data is a whole zlib stream of only the
// first `rows_given` rows: a file without a fault in its chunks that still lacks pixels.
std::string png_short_of_rows(int width, int height, int rows_given) {
  std::string raw;
  // Each row of a PNG starts with a filter byte; 0 means that the pixels follow as they are.
  for (int y = 0; y < rows_given; ++y) raw += '\0' + std::string(static_cast<size_t>(width), '\x80');
  // compressBound gives the most room the stream can need. compress then sets packed_size to what
  // it used, and the string is cut to that, so no stray zero bytes end up in the chunk.
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf packed_size = static_cast<uLongf>(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  std::string header;
  for (int value : {width, height}) {
    for (int shift : {24, 16, 8, 0}) header += static_cast<char>(value >> shift);
  }
  header += std::string{8, 0, 0, 0, 0};  // 8 bits, grey, deflate, no filter method, no interlace
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", packed) +
         png_chunk("IEND", "");
}

TEST_F(ConvertTest, ADamagedPictureBecomesNoPosterAndNothingIsWritten) {
  const std::vector<unsigned char> grey = test::noise(120 * 90, 7);
  ASSERT_TRUE(write_grey_png(at("whole.png"), 120, 90, grey));
  ASSERT_TRUE(test::write_grey_jpeg(at("whole.jpg"), 120, 90, grey));
  ASSERT_TRUE(test::write_jpeg(at("progressive.jpg"), 120, 90, JCS_GRAYSCALE, grey, true));
  const std::string png = test::read_host_file(at("whole.png"));
  const std::string jpeg = test::read_host_file(at("whole.jpg"));
  const std::string progressive = test::read_host_file(at("progressive.jpg"));
  // The chunk's data starts right behind its four-letter type.
  const size_t pixel_data = png.find("IDAT") + 4;
  std::string bad_crc = png;
  // Changes one byte of the data and leaves the stored checksum, so the two no longer agree.
  bad_crc[pixel_data + 100] = static_cast<char>(bad_crc[pixel_data + 100] ^ 0x55);
  // An end-of-image marker in the middle of the coded pixels.
  std::string cut_marker = jpeg;
  // Overwrites two bytes, so the length stays the same and only the decoder's view changes: it
  // meets the end with a third of the file still to come.
  cut_marker.replace(jpeg.size() * 2 / 3, 2, "\xFF\xD9");

  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;  // the library's words
  };
  // The cuts fall in different places. cut-end.png loses 6 bytes of the closing IEND chunk, which
  // is 12 bytes long, so its pixels are all there and it is refused all the same. short-rows.png
  // holds 12 of its 30 rows in chunks that are each correct, so only counting the rows can find it
  // out.
  const Case cases[] = {
      {"cut-header.png", png.substr(0, 20), "PNG image is damaged"},
      {"cut-pixels.png", png.substr(0, png.size() / 2), "PNG image is damaged"},
      {"cut-end.png", png.substr(0, png.size() - 6), "PNG image is damaged"},
      {"bad-crc.png", bad_crc, "CRC error"},
      {"short-rows.png", png_short_of_rows(40, 30, 12), "Not enough image data"},
      {"cut-header.jpg", jpeg.substr(0, 300), "Premature end of JPEG file"},
      {"cut-pixels.jpg", jpeg.substr(0, jpeg.size() * 3 / 10), "Premature end of JPEG file"},
      {"cut-progressive.jpg", progressive.substr(0, progressive.size() / 2), "Premature end of JPEG file"},
      {"marker.jpg", cut_marker, "JPEG image is damaged"},
  };
  const std::string old_poster = saved_bytes({"* *"});
  write_bytes(at("OLD.PIC"), old_poster);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(at(c.name), c.bytes);
    // One target exists and one does not: the first has to keep its bytes, the second must not
    // appear.
    for (const char* target : {"OLD.PIC", "NEW.PIC"}) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(convert({"to-poster", at(c.name), at(target)}), 1);
      const std::string said = testing::internal::GetCapturedStderr();
      EXPECT_NE(said.find(at(c.name) + ": "), std::string::npos) << said;
      EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
    EXPECT_EQ(test::read_host_file(at("OLD.PIC")), old_poster);
    EXPECT_FALSE(fs::exists(at("NEW.PIC")));
  }
  // The whole files they were cut from are pictures, and so is a PNG whose damage is in a chunk
  // of text behind the pixels, which libpng leaves out.
  std::string bad_text = png_chunk("tEXt", std::string("Comment\0a damaged note", 22));
  // Flips one bit in the last byte of the chunk, which belongs to its checksum; the note itself
  // stays readable.
  bad_text.back() = static_cast<char>(bad_text.back() ^ 1);
  // The last 12 bytes are the IEND chunk, so the text goes in between the pixels and the end.
  write_bytes(at("bad-text.png"), png.substr(0, png.size() - 12) + bad_text + png.substr(png.size() - 12));
  // Bytes after the last coded pixel, before the end marker: libjpeg warns of them, but every
  // pixel was there.
  write_bytes(at("extra.jpg"), jpeg.substr(0, jpeg.size() - 2) + std::string(3, '\0') + jpeg.substr(jpeg.size() - 2));
  // These have to succeed, or the refusals above could come from the files being made wrongly.
  for (const char* whole : {"whole.png", "whole.jpg", "progressive.jpg", "bad-text.png", "extra.jpg"}) {
    EXPECT_EQ(convert({"to-poster", at(whole), at("NEW.PIC")}), 0) << whole;
  }
  for (const std::string& name : folder_names()) EXPECT_NE(name[0], '.') << "a half-written file is left: " << name;
}

// The same picture, left half white and right half black, stored every way the decoders read.
TEST_F(ConvertTest, EveryKindOfFileOfOnePictureMakesTheSamePoster) {
  constexpr int kWidth = 48, kHeight = 40;
  // Builds the pixels in the order the writers take them, channel by channel within a pixel. With
  // two bytes a sample the high byte goes first, as PNG wants it. The caller gives the values for
  // white and black, because the number of channels and the full value differ from file to file.
  auto samples = [&](int channels, int bytes_per_sample, std::vector<int> white, std::vector<int> black) {
    std::vector<png_byte> values;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        for (int channel = 0; channel < channels; ++channel) {
          const int value = (x < kWidth / 2 ? white : black)[static_cast<size_t>(channel)];
          if (bytes_per_sample == 2) values.push_back(static_cast<png_byte>(value >> 8));
          values.push_back(static_cast<png_byte>(value));
        }
      }
    }
    return values;
  };
  // One bit a pixel: the left three bytes of a row set.
  std::vector<png_byte> bits;
  // A row is 48 / 8 = 6 bytes. The first three, all bits set, are pixels 0 to 23: the same white
  // half as in the other files.
  for (int y = 0; y < kHeight; ++y) {
    for (int byte = 0; byte < kWidth / 8; ++byte) bits.push_back(byte < 3 ? 0xFF : 0x00);
  }
  ASSERT_TRUE(test::write_png(at("grey.png"), kWidth, kHeight, PNG_COLOR_TYPE_GRAY, 8, samples(1, 1, {255}, {0})));
  ASSERT_TRUE(test::write_png(at("interlaced.png"), kWidth, kHeight, PNG_COLOR_TYPE_GRAY, 8,
                              samples(1, 1, {255}, {0}), true));
  ASSERT_TRUE(test::write_png(at("bits.png"), kWidth, kHeight, PNG_COLOR_TYPE_GRAY, 1, bits));
  ASSERT_TRUE(test::write_png(at("deep.png"), kWidth, kHeight, PNG_COLOR_TYPE_RGB, 16,
                              samples(3, 2, {65535, 65535, 65535}, {0, 0, 0})));
  ASSERT_TRUE(test::write_png(at("deep-interlaced.png"), kWidth, kHeight, PNG_COLOR_TYPE_RGB_ALPHA, 16,
                              samples(4, 2, {65535, 65535, 65535, 65535}, {0, 0, 0, 65535}), true));
  ASSERT_TRUE(test::write_jpeg(at("colour.jpg"), kWidth, kHeight, JCS_RGB, samples(3, 1, {255, 255, 255}, {0, 0, 0})));
  // Inks as Adobe's CMYK JPEGs hold them: 255 is no ink.
  ASSERT_TRUE(test::write_jpeg(at("inks.jpg"), kWidth, kHeight, JCS_CMYK,
                               samples(4, 1, {255, 255, 255, 255}, {255, 255, 255, 0})));
  ASSERT_TRUE(test::write_jpeg(at("progressive.jpg"), kWidth, kHeight, JCS_RGB,
                               samples(3, 1, {255, 255, 255}, {0, 0, 0}), true));
  ASSERT_EQ(convert({"to-poster", at("grey.png"), at("GREY.PIC")}), 0);
  const std::string expected = test::read_host_file(at("GREY.PIC"));
  ASSERT_FALSE(expected.empty());
  // PNG loses nothing, so these posters must match to the byte; the JPEGs further down can only
  // come close.
  for (const char* name : {"interlaced.png", "bits.png", "deep.png", "deep-interlaced.png"}) {
    ASSERT_EQ(convert({"to-poster", at(name), at("SAME.PIC")}), 0) << name;
    EXPECT_EQ(test::read_host_file(at("SAME.PIC")), expected) << name;
  }
  auto grey = std::get<Poster>(read_poster_file(at("GREY.PIC")));
  for (const char* name : {"colour.jpg", "inks.jpg", "progressive.jpg"}) {
    testing::internal::CaptureStderr();
    ASSERT_EQ(convert({"to-poster", at(name), at("NEAR.PIC")}), 0) << name << testing::internal::GetCapturedStderr();
    // Ends the capture when the conversion went well; a failed one has already done so in its
    // message. Only one capture may be open, so the next round could not start its own otherwise.
    testing::internal::GetCapturedStderr();
    auto poster = std::get<Poster>(read_poster_file(at("NEAR.PIC")));
    ASSERT_EQ(poster.white.size(), grey.white.size()) << name;
    int differing = 0;
    for (size_t i = 0; i < poster.white.size(); ++i) differing += poster.white[i] != grey.white[i];
    // JPEG's ringing at the one edge may move a few blocks, no more.
    EXPECT_LT(differing, 60) << name;
  }
}

// A JPEG many times the poster's size is decoded at a fraction of it; the poster is the one its
// PNG makes at full size but for the ringing at the one edge.
TEST_F(ConvertTest, AGreatJpegDecodedSmallerMakesThePosterItsPngMakes) {
  // 1064 is 8 * 133, so one block of the poster is 8 pixels wide and the decoder has room to leave
  // detail out.
  constexpr int kWidth = 1064, kHeight = 800;
  std::vector<unsigned char> values(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The left third is white; of the rest, the upper half is grey 90 and the lower half black.
      values[static_cast<size_t>(y) * kWidth + x] = x < kWidth / 3 ? 255 : y < kHeight / 2 ? 90 : 0;
    }
  }
  ASSERT_TRUE(write_grey_png(at("great.png"), kWidth, kHeight, values));
  ASSERT_TRUE(write_grey_jpeg(at("great.jpg"), kWidth, kHeight, values));
  ASSERT_EQ(convert({"to-poster", at("great.png"), at("PNG.PIC")}), 0);
  ASSERT_EQ(convert({"to-poster", at("great.jpg"), at("JPEG.PIC")}), 0);
  const Poster png = std::get<Poster>(read_poster_file(at("PNG.PIC")));
  const Poster jpeg = std::get<Poster>(read_poster_file(at("JPEG.PIC")));
  ASSERT_EQ(jpeg.columns, png.columns);
  ASSERT_EQ(jpeg.rows, png.rows);
  // A dithered grey may shift its pattern with the least change of light: each part is compared by
  // its share of white, away from the edges that JPEG's ringing blurs.
  struct Part {
    const char* name;
    int from_column, to_column, from_row, to_row;
    double light;
  };
  // The poster is 133 x 83, so third is 44 and half is 41. The parts keep 2 blocks away from each
  // edge: white ends before column 42, and grey and black begin at 46.
  const int third = png.columns / 3, half = png.rows / 2;
  // 0.1022 is the linear light of the sRGB value 90: ((90 / 255 + 0.055) / 1.055) to the power
  // 2.4.
  const Part parts[] = {{"white", 0, third - 2, 0, png.rows, 1.0},
                        {"grey", third + 2, png.columns, 0, half - 2, 0.1022},
                        {"black", third + 2, png.columns, half + 2, png.rows, 0.0}};
  for (const Part& part : parts) {
    auto share = [&](const Poster& poster) {
      int white = 0, all = 0;
      for (int row = part.from_row; row < part.to_row; ++row) {
        // The inner loop counts the blocks as it steps, so all ends up as the size of the part and
        // the division gives its share of white.
        for (int column = part.from_column; column < part.to_column; ++column, ++all) white += poster.at(column, row);
      }
      return static_cast<double>(white) / all;
    };
    EXPECT_NEAR(share(png), part.light, 0.01) << part.name;
    EXPECT_NEAR(share(jpeg), part.light, 0.015) << part.name;
  }
}

TEST_F(ConvertTest, ColourBecomesTheShareOfWhiteOfItsLight) {
  struct Case {
    const char* name;
    png_byte red, green, blue;
    double light;  // of the colour, linear
  };
  // The three pure colours give the weights of red, green and blue in linear light, which add up
  // to 1. Grey 188 looks far brighter than half, but its linear light is 0.5029; averaging the
  // stored values would give 188 / 255, about 0.74, and fail.
  const Case cases[] = {{"red", 255, 0, 0, 0.2126}, {"green", 0, 255, 0, 0.7152}, {"blue", 0, 0, 255, 0.0722},
                        {"mid-grey", 188, 188, 188, 0.5029}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<png_byte> pixels;
    // One flat colour all over, so neither scaling nor JPEG's coarser colour can shift the mean.
    for (int i = 0; i < 133 * 111; ++i) pixels.insert(pixels.end(), {c.red, c.green, c.blue});
    ASSERT_TRUE(test::write_png(at("colour.png"), 133, 111, PNG_COLOR_TYPE_RGB, 8, pixels));
    ASSERT_TRUE(test::write_jpeg(at("colour.jpg"), 133, 111, JCS_RGB, pixels));
    for (const char* file : {"colour.png", "colour.jpg"}) {
      ASSERT_EQ(convert({"to-poster", at(file), at("C.PIC")}), 0);
      EXPECT_NEAR(white_share(std::get<Poster>(read_poster_file(at("C.PIC")))), c.light, 0.02) << file;
    }
  }
}

// A logo on a transparent ground, whose hidden colour there is black as the logo may be.
TEST_F(ConvertTest, TransparencyShowsTheBackgroundThatKeepsThePictureVisible) {
  constexpr int kSide = 60;
  auto logo = [&](png_byte grey) {
    std::vector<png_byte> pixels;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const bool inside = x >= 20 && x < 40 && y >= 20 && y < 40;
        // Each pixel is a pair of grey and alpha. Outside the square both are 0, so a reader that
        // ignored alpha would see a black ground and lose the dark logo in it.
        pixels.insert(pixels.end(), {inside ? grey : png_byte{0}, inside ? png_byte{255} : png_byte{0}});
      }
    }
    return pixels;
  };
  ASSERT_TRUE(test::write_png(at("dark.png"), kSide, kSide, PNG_COLOR_TYPE_GRAY_ALPHA, 8, logo(0)));
  ASSERT_TRUE(test::write_png(at("light.png"), kSide, kSide, PNG_COLOR_TYPE_GRAY_ALPHA, 8, logo(255)));
  ASSERT_TRUE(test::write_png(at("clear.png"), kSide, kSide, PNG_COLOR_TYPE_GRAY_ALPHA, 8,
                              std::vector<png_byte>(kSide * kSide * 2, 0)));
  struct Case {
    const char* file;
    std::vector<std::string> options;
    bool ground_white, logo_white;
  };
  // Without an option the ground is the opposite of the logo: white behind the dark one, black
  // behind the light one. --background overrules this even where the logo vanishes, as with black
  // on black. A picture that is clear throughout comes out black.
  const Case cases[] = {
      {"dark.png", {}, true, false},
      {"light.png", {}, false, true},
      {"dark.png", {"--background", "black"}, false, false},
      {"light.png", {"--background", "white"}, true, true},
      {"dark.png", {"--background", "white"}, true, false},
      {"clear.png", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + testing::PrintToString(c.options));
    std::vector<std::string> arguments{"to-poster", at(c.file), at("LOGO.PIC")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(convert(arguments), 0);
    const Poster poster = std::get<Poster>(read_poster_file(at("LOGO.PIC")));
    ASSERT_EQ(poster.columns, 133);
    // A corner block and the middle one.
    EXPECT_EQ(poster.at(2, 2), c.ground_white);
    // The 60 x 60 picture becomes 133 x 111 blocks. Its logo, pixels 20 to 39, covers about
    // columns 44 to 88 and rows 37 to 73, so (66, 55) is well inside and (2, 2) well outside.
    EXPECT_EQ(poster.at(poster.columns / 2, poster.rows / 2), c.logo_white);
  }
}

TEST_F(ConvertTest, APosterNameTheDriveCannotShowIsRefusedUnlessAnyName) {
  write_grey_png(at("white.png"), 4, 4, std::vector<png_byte>(16, 255));
  struct Case {
    std::string name;
    bool seen;
  };
  // The accepted names have one to eight characters and at most one dot with three more behind it,
  // in capitals or not. The refused ones break this one way each: nine characters in webcamera,
  // four behind the dot in PICT, nothing before the dot, or two dots. PHOTO.PIC has to stay ahead
  // of them, because the comparison below reads the file it made.
  const Case cases[] = {{"PHOTO.PIC", true},       {"photo.pic", true},     {"A", true},
                        {"WEB_CAM1.PIC", true},    {"webcamera.PIC", false}, {"PHOTO.PICT", false},
                        {"TOOLONGNAME", false},    {".PIC", false},          {"A.B.PIC", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(convert({"to-poster", at("white.png"), at(c.name)}), c.seen ? 0 : 1);
    const std::string said = testing::internal::GetCapturedStderr();
    // A refused name leaves no file, so the refusal comes before anything is written under it.
    EXPECT_EQ(fs::exists(at(c.name)), c.seen);
    if (!c.seen) {
      EXPECT_NE(said.find("would not see \"" + c.name + "\""), std::string::npos) << said;
      EXPECT_NE(said.find("--any-name"), std::string::npos) << said;
      ASSERT_EQ(convert({"to-poster", at("white.png"), at(c.name), "--any-name"}), 0);
      // --any-name lifts the check of the name and changes nothing in the poster.
      EXPECT_EQ(test::read_host_file(at(c.name)), test::read_host_file(at("PHOTO.PIC")));
    }
  }
}

// The poster reader takes any file in order (a pipe too); what it reads is what the console's
// disk input gives the editor.
TEST_F(ConvertTest, PostersAreReadAsTheConsolesDiskInputReadsThem) {
  // Several cases aim at the border between records of 128 bytes. 127 stars put the CR in the last
  // byte of the first record and the LF in the first byte of the second, so a reader that looks
  // for the pair within one record would miss it.
  const std::string cases[] = {
      "**\r\n",                         // no end mark: the record's rest reads as bytes 0
      "**\r\n* *\r\n\x1a",              //
      "*\r\n" + std::string(300, '\0') + "*\r\n",
      std::string(127, '*') + "\r\n",  // a line into the second record
      std::string(300, '*'),            // a line longer than 255
      "*\r\r\n*\n\r*\x1a***",  // a lone LF is part of its line: no poster
      "*\r\r\n* \r*\x1a***",
      "\x1a",
      saved_bytes({"* ", " *"}),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 20)));
    write_bytes(at("P.PIC"), bytes);
    std::vector<std::string> console_lines;
    // The console's own reader sets what is expected; the lines are not written out a second time
    // in the test.
    std::unique_ptr<FileChannel> input = open_disk_input(at("P.PIC"));
    while (!input->at_end()) console_lines.push_back(input->read_line().bytes());
    auto read = read_poster_file(at("P.PIC"));
    // Repeats from the console's lines when a file is no poster: no line has a character in it,
    // which is also true when there are no lines, or some line holds something other than stars
    // and blanks. The poster reader then has to return an error.
    const bool no_poster =
        std::all_of(console_lines.begin(), console_lines.end(), [](const std::string& line) { return line.empty(); }) ||
        std::any_of(console_lines.begin(), console_lines.end(),
                    [](const std::string& line) { return line.find_first_not_of("* ") != std::string::npos; });
    if (no_poster) {
      EXPECT_TRUE(std::holds_alternative<ConvertError>(read));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Poster>(read)) << std::get<ConvertError>(read).message;
    const Poster& poster = std::get<Poster>(read);
    ASSERT_EQ(poster.rows, static_cast<int>(console_lines.size()));
    for (int row = 0; row < poster.rows; ++row) {
      std::string line = console_lines[static_cast<size_t>(row)];
      // The poster is as wide as its longest line, and a shorter one counts as blank up to there.
      line.resize(static_cast<size_t>(poster.columns), ' ');
      std::string blocks;
      for (int column = 0; column < poster.columns; ++column) blocks += poster.at(column, row) ? '*' : ' ';
      EXPECT_EQ(blocks, line) << "row " << row;
    }
  }
}

}  // namespace
}  // namespace pq
