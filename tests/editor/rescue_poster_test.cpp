// The rescue poster: the editor's record layout, the first free name in any case, never a file
// replaced, nothing left behind when it cannot be written.
#include "editor/rescue_poster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace pq::editor {
namespace {

namespace fs = std::filesystem;

TEST(RescuePoster, IsWrittenInWholeRecordsWithTheEndMark) {
  struct Case {
    std::vector<std::string> lines;
    size_t size;
  };
  const Case cases[] = {
      {{" "}, 128},
      // 125 characters, CR LF and the mark fill the record exactly.
      {{std::string(125, '*')}, 128},
      // One more, and the mark's record is the next one.
      {{std::string(126, '*')}, 256},
      {{"* *", "***"}, 128},
  };
  for (const Case& c : cases) {
    const std::string bytes = poster_file_bytes(c.lines);
    SCOPED_TRACE(c.lines.front().size());
    // Fatal on a mismatch: with fewer bytes than the text, the search for a byte other than the
    // mark would start past the end, find nothing and pass.
    ASSERT_EQ(bytes.size(), c.size);
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\r\n";
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    // From the end of the text on, every byte must be the mark, so it serves as padding too. With
    // 126 characters, the text and its CR LF take 128 bytes and the whole second record is marks.
    EXPECT_EQ(bytes.find_first_not_of('\x1a', expected.size()), std::string::npos);
  }
}

TEST(RescuePoster, TakesTheFirstNameNoFileHasInAnyCase) {
  test::CurrentTempFolder folder;
  test::write_host_file("RESCUE01.PIC", "mine");
  test::write_host_file("rescue02.pic", "mine too");
  test::write_host_file("Rescue03.Pic", "mine as well");
  // Leaves a gap at 04: the first call must fill it, and the second must step over both the new 04
  // and this 05 to reach 06.
  test::write_host_file("RESCUE05.PIC", "later");
  std::string error;
  EXPECT_EQ(keep_rescue_poster(folder.path().string(), "drawing", &error), "RESCUE04.PIC") << error;
  EXPECT_EQ(test::read_host_file("RESCUE04.PIC"), "drawing");
  EXPECT_EQ(keep_rescue_poster(folder.path().string(), "next", &error), "RESCUE06.PIC") << error;
  EXPECT_EQ(test::read_host_file("RESCUE01.PIC"), "mine");
  EXPECT_EQ(test::read_host_file("rescue02.pic"), "mine too");
  EXPECT_EQ(test::read_host_file("Rescue03.Pic"), "mine as well");
  EXPECT_EQ(test::read_host_file("RESCUE05.PIC"), "later");
  // The iterator leaves out the entries "." and "..", so a name that begins with a dot is a real
  // leftover.
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "a hidden file was left behind";
  }
}

TEST(RescuePoster, WithEveryNameTakenOrNoFolderNothingIsWrittenAndItSaysWhy) {
  test::CurrentTempFolder folder;
  // One digit gets a leading zero, so the names run from RESCUE01.PIC to RESCUE99.PIC.
  for (int n = 1; n <= 99; ++n) {
    test::write_host_file("RESCUE" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".PIC", "x");
  }
  std::string error;
  EXPECT_EQ(keep_rescue_poster(folder.path().string(), "drawing", &error), std::nullopt);
  EXPECT_NE(error.find("all taken"), std::string::npos) << error;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 99);

  // Without this, the message of the first failure would satisfy the last check even if the second
  // call gave no reason.
  error.clear();
  EXPECT_EQ(keep_rescue_poster((folder.path() / "gone").string(), "drawing", &error), std::nullopt);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace pq::editor
