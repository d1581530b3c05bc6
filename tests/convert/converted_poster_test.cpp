// The real command makes a poster of a picture, the real editor loads it and the real displayer
// shows it: every block of the poster is the pixel one row lower and one column further right.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/poster.h"
#include "tests/support/process_run.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

TEST(ConvertedPosterTest, TheEditorLoadsAndTheDisplayerShowsWhatThePictureBecame) {
  const fs::path folder = fs::temp_directory_path() / ("pq_convert_editor_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "drive");
  fs::create_symlink(PQ_EDITOR_EXE, folder / "drive" / "PQEDIT.EXE");
  fs::create_symlink(PQ_DISPLAY_EXE, folder / "drive" / "PQSHOW.EXE");

  // A ring of white on black, 60 x 50 pixels, and a grey band that the diffusion dots.
  std::vector<png_byte> values(60 * 50, 0);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 60; ++x) {
      const int dx = x - 30, dy = y - 25, distance = dx * dx + dy * dy;
      if (distance > 100 && distance < 400) values[y * 60 + x] = 255;
      if (y > 44) values[y * 60 + x] = 160;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 60;
  image.height = 50;
  image.format = PNG_FORMAT_GRAY;
  ASSERT_NE(png_image_write_to_file(&image, (folder / "ring.png").c_str(), 0, values.data(), 0, nullptr), 0);

  test::ProcessSpec convert;
  convert.arguments = {PQ_CONVERT, "to-poster", (folder / "ring.png").string(), (folder / "drive" / "RING.PIC").string()};
  convert.folder = folder;
  convert.environment = test::environment_without_display();
  test::ProcessResult converted = test::run_process(convert);
  ASSERT_EQ(converted.status, 0) << converted.errors;
  auto read = read_poster_file((folder / "drive" / "RING.PIC").string());
  ASSERT_TRUE(std::holds_alternative<Poster>(read));
  const Poster& poster = std::get<Poster>(read);
  ASSERT_EQ(poster.columns, 133);
  ASSERT_EQ(poster.rows, 92);

  struct Program {
    const char* name;
    const char* keys;
  };
  // The editor's load, and the displayer upright, which then waits for the space bar.
  for (const Program& program : {Program{"PQEDIT.EXE", "L\nRING.PIC<Enter>\n"}, Program{"PQSHOW.EXE", "RING<Enter>1"}}) {
    SCOPED_TRACE(program.name);
    std::ofstream(folder / "keys.txt") << program.keys;
    fs::remove_all(folder / "dumps");
    test::ProcessSpec show;
    show.arguments = {PQ_LAUNCHER, "--monitor", "headless", "--dir", (folder / "drive").string(), "--keys",
                      (folder / "keys.txt").string(), "--dump", (folder / "dumps").string(), program.name};
    show.folder = folder;
    show.environment = test::environment_without_display();
    test::ProcessResult shown = test::run_process(show);
    ASSERT_EQ(shown.status, 0) << shown.errors;

    std::istringstream pbm(test::read_host_file(folder / "dumps" / "final.pbm"));
    std::string magic;
    int width = 0, height = 0;
    pbm >> magic >> width >> height;
    ASSERT_EQ(magic, "P1");
    ASSERT_EQ(width, 320);
    std::vector<char> pixels;
    char bit;
    while (pbm >> bit) pixels.push_back(bit);
    ASSERT_EQ(pixels.size(), 320u * 200);
    int differing = 0;
    for (int row = 0; row < poster.rows; ++row) {
      for (int column = 0; column < poster.columns; ++column) {
        const bool lit = pixels[static_cast<size_t>(row + 1) * 320 + column + 1] == '1';
        differing += lit != poster.at(column, row);
      }
    }
    EXPECT_EQ(differing, 0);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace pq
