#include "launcher/drive_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

TEST(DriveFolder, LivesInTheUsersDataFolder) {
  EXPECT_EQ(default_drive_folder("/data", "/home/u"), fs::path("/data/pixelquilter/drive"));
  EXPECT_EQ(default_drive_folder(nullptr, "/home/u"),
            fs::path("/home/u/.local/share/pixelquilter/drive"));
  EXPECT_EQ(default_drive_folder("relative", "/home/u"),
            fs::path("/home/u/.local/share/pixelquilter/drive"))
      << "a relative XDG_DATA_HOME is ignored";
  EXPECT_EQ(default_drive_folder("", ""), std::nullopt);
}

class PreparedDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test::make_scratch_folder("pq-drive");
    programs = root / "bin";
    drive = root / "data" / "drive";
    fs::create_directories(programs);
  }
  void TearDown() override { fs::remove_all(root); }

  void make_file(const fs::path& path) { std::ofstream(path) << "x"; }
  bool prepare() {
    std::string error;
    bool done = prepare_drive_folder(drive, programs, &error);
    EXPECT_TRUE(done) << error;
    return done;
  }

  fs::path root, programs, drive;
};

TEST_F(PreparedDrive, LinksTheProgramsThatExist) {
  make_file(programs / "PQMENU.EXE");
  make_file(programs / "PQSHOW.EXE");
  ASSERT_TRUE(prepare());
  EXPECT_EQ(fs::read_symlink(drive / "PQMENU.EXE"), programs / "PQMENU.EXE");
  EXPECT_EQ(fs::read_symlink(drive / "PQSHOW.EXE"), programs / "PQSHOW.EXE");
  EXPECT_FALSE(fs::exists(fs::symlink_status(drive / "PQEDIT.EXE")));
  ASSERT_TRUE(prepare()) << "a second start finds the drive ready";
}

TEST_F(PreparedDrive, ReplacesStaleLinksAndLeavesTheUsersFiles) {
  fs::create_directories(drive);
  make_file(programs / "PQMENU.EXE");
  make_file(programs / "PQEDIT.EXE");
  fs::create_symlink(root / "old-build" / "PQMENU.EXE", drive / "PQMENU.EXE");
  fs::create_symlink(root / "old-build" / "PQSHOW.EXE", drive / "PQSHOW.EXE");
  make_file(drive / "PQEDIT.EXE");
  make_file(drive / "CAT.PIC");
  ASSERT_TRUE(prepare());
  EXPECT_EQ(fs::read_symlink(drive / "PQMENU.EXE"), programs / "PQMENU.EXE");
  EXPECT_FALSE(fs::exists(fs::symlink_status(drive / "PQSHOW.EXE")))
      << "a link to a program that is gone is removed";
  EXPECT_FALSE(fs::is_symlink(drive / "PQEDIT.EXE")) << "the user's own file stays";
  EXPECT_TRUE(fs::exists(drive / "CAT.PIC"));
}

}  // namespace
}  // namespace pq
