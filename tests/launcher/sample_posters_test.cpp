/*
 * Runs give_sample_posters on a temporary folder and checks what reaches the drive, what it
 * reports and what its record says. The fixture lays out a samples folder with two posters and an
 * empty drive, and the tests change these and run the copy again. Runs are tied together by the
 * record in the drive's parent folder: a sample named there is not offered again, whatever became
 * of its copy.
 */
#include "launcher/sample_posters.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

class SamplePosters : public ::testing::Test {
 protected:
  void SetUp() override {
    samples = root / "share" / "samples";
    drive = root / "data" / "drive";
    fs::create_directories(samples);
    fs::create_directories(drive);
    write(samples / "CAT.PIC", "* *\r\n\x1a");
    write(samples / "TREE.PIC", " * \r\n\x1a");
  }

  static void write(const fs::path& path, const std::string& bytes) {
    test::write_host_file(path.string(), bytes);
  }
  static std::string read(const fs::path& path) { return test::read_host_file(path); }
  // The message reads problems.front() only when the expectation fails, so an empty list is never
  // read.
  void give() {
    std::vector<std::string> problems = give_sample_posters(drive, samples);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }

  // The folder is declared before root because members are initialised in that order and root
  // takes its path. The samples and drive paths stay empty until SetUp fills them.
  test::CurrentTempFolder folder;
  fs::path root = folder.path(), samples, drive;
};

TEST_F(SamplePosters, ANewDriveGetsEveryPosterOnce) {
  write(samples / "README.TXT", "not a poster");
  give();
  EXPECT_EQ(read(drive / "CAT.PIC"), read(samples / "CAT.PIC"));
  EXPECT_EQ(read(drive / "TREE.PIC"), read(samples / "TREE.PIC"));
  EXPECT_FALSE(fs::exists(drive / "README.TXT")) << "only poster files are samples";
  EXPECT_EQ(read(root / "data" / kSamplesGivenRecord), "CAT.PIC\nTREE.PIC\n");

  // The record still names CAT.PIC, so its absence from the drive is taken as the user's choice.
  fs::remove(drive / "CAT.PIC");
  give();
  EXPECT_FALSE(fs::exists(drive / "CAT.PIC")) << "a sample the user deleted stays deleted";
  EXPECT_EQ(read(root / "data" / kSamplesGivenRecord), "CAT.PIC\nTREE.PIC\n");

  write(samples / "HOUSE.PIC", "**\r\n\x1a");
  give();
  EXPECT_TRUE(fs::exists(drive / "HOUSE.PIC")) << "a sample added later is given at the next start";
}

// Whatever stands in the drive under a sample's name, in any letter case, is the user's: it is
// neither replaced nor written through, and the sample is not offered again.
TEST_F(SamplePosters, WhatTheUserHasUnderASamplesNameIsLeftAsItIs) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& drive, const fs::path& root);
    const char* entry;
  };
  const Case cases[] = {
      {"a poster of the same name",
       [](const fs::path& d, const fs::path&) { write(d / "CAT.PIC", "mine"); }, "CAT.PIC"},
      {"the same DOS name in lower case",
       [](const fs::path& d, const fs::path&) { write(d / "cat.pic", "mine"); }, "cat.pic"},
      {"a link to a file elsewhere",
       [](const fs::path& d, const fs::path& r) {
         write(r / "elsewhere", "mine");
         fs::create_symlink(r / "elsewhere", d / "CAT.PIC");
       },
       "CAT.PIC"},
      {"a link to nothing",
       [](const fs::path& d, const fs::path& r) { fs::create_symlink(r / "nothing", d / "CAT.PIC"); },
       "CAT.PIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the data folder clears the drive and the record together. A record left from the
    // row before would keep TREE.PIC from being given in this one.
    fs::remove_all(root / "data");
    fs::remove_all(root / "elsewhere");
    fs::create_directories(drive);
    c.make(drive, root);
    // The status is that of the entry itself, not of what a link points to, so a link replaced by
    // a plain file shows as a change of type.
    fs::file_status before = fs::symlink_status(drive / c.entry);
    give();
    EXPECT_EQ(fs::symlink_status(drive / c.entry).type(), before.type());
    if (fs::is_regular_file(fs::symlink_status(drive / c.entry))) {
      EXPECT_EQ(read(drive / c.entry), "mine");
    }
    if (fs::exists(root / "elsewhere")) {
      EXPECT_EQ(read(root / "elsewhere"), "mine");
    }
    EXPECT_FALSE(fs::exists(root / "nothing")) << "nothing is written through a link";
    EXPECT_TRUE(fs::exists(drive / "TREE.PIC")) << "the other samples are still given";
    EXPECT_EQ(read(root / "data" / kSamplesGivenRecord), "CAT.PIC\nTREE.PIC\n");
  }
}

// Here the drive folder is gone when the samples are copied, which even root cannot write into.
TEST_F(SamplePosters, ASampleThatCannotBeWrittenIsNamedAndOfferedAgain) {
  // With the folder gone both copies fail, and each sample gets a problem of its own, in the order
  // of their names.
  fs::remove(drive);
  std::vector<std::string> problems = give_sample_posters(drive, samples);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("CAT.PIC"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("TREE.PIC"), std::string::npos) << problems[1];
  fs::create_directories(drive);
  give();
  EXPECT_TRUE(fs::exists(drive / "CAT.PIC")) << "not recorded as given, so given later";
}

// A samples folder that does not exist is no problem to report.
TEST_F(SamplePosters, ABuildWithoutSamplesGivesNothing) {
  EXPECT_TRUE(give_sample_posters(drive, root / "no-samples").empty());
  EXPECT_TRUE(fs::is_empty(drive));
}

}  // namespace
}  // namespace pq
