/*
 * Checks, with real files and links in a scratch folder, where the launcher's drive folder lies
 * and how the suite's programs get into a folder as symbolic links. The fixture lays out a
 * programs folder and a drive path under one root; a test fills them, runs the code and looks at
 * what is on disk. Two entry points behave differently: preparing the launcher's own drive repairs
 * whatever sits in a program's place, while linking into a plain folder does nothing once a
 * program's name is found there.
 */
#include "launcher/drive_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// An absolute first argument wins; a null or relative one falls back to .local/share under the
// second. With both empty there is no base to build on, and the result is nullopt rather than a
// path relative to the current folder.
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
    // The drive and its parent "data" are left uncreated, so a test that calls prepare() straight
    // away also proves that both levels get made.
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
  // symlink_status looks at the link itself. A plain exists() follows it and would report a
  // dangling link as absent, hiding a link made to a program that is not there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(drive / "PQEDIT.EXE")));
  ASSERT_TRUE(prepare()) << "a second start finds the drive ready";
}

TEST_F(PreparedDrive, ReplacesStaleLinksAndLeavesTheUsersFiles) {
  fs::create_directories(drive);
  make_file(programs / "PQMENU.EXE");
  make_file(programs / "PQEDIT.EXE");
  // Nothing is ever created under old-build, so both links dangle. PQMENU.EXE has a program to be
  // pointed at again, PQSHOW.EXE has none and must go.
  fs::create_symlink(root / "old-build" / "PQMENU.EXE", drive / "PQMENU.EXE");
  fs::create_symlink(root / "old-build" / "PQSHOW.EXE", drive / "PQSHOW.EXE");
  // This holds the same "x" as the program, yet it is expected to be moved aside: equal bytes
  // alone do not make a file count as a copy of the program.
  make_file(drive / "PQEDIT.EXE");
  make_file(drive / "CAT.PIC");
  ASSERT_TRUE(prepare());
  EXPECT_EQ(fs::read_symlink(drive / "PQMENU.EXE"), programs / "PQMENU.EXE");
  EXPECT_FALSE(fs::exists(fs::symlink_status(drive / "PQSHOW.EXE")))
      << "a link to a program that is gone is removed";
  EXPECT_EQ(fs::read_symlink(drive / "PQEDIT.EXE"), programs / "PQEDIT.EXE")
      << "the program comes back in the place of the user's file";
  EXPECT_EQ(test::read_host_file((drive / "PQEDIT01.PIC").string()), "x")
      << "the user's own file stays, under a name of its own";
  EXPECT_TRUE(fs::exists(drive / "CAT.PIC"));
}

// A poster saved as PQMENU.EXE in the launcher's own drive took the program's place: the next
// start keeps it under a free name, says where, and links the program back.
TEST_F(PreparedDrive, AUsersFileInAProgramsPlaceIsKeptAndTheProgramComesBack) {
  fs::create_directories(drive);
  test::write_host_file((programs / "PQMENU.EXE").string(), "#!/bin/sh\n", true);
  test::write_host_file((programs / "PQEDIT.EXE").string(), "#!/bin/sh\necho editor\n", true);
  test::write_host_file((programs / "PQSHOW.EXE").string(), "#!/bin/sh\necho show\n", true);
  test::write_host_file((drive / "PQMENU.EXE").string(), "** *\r\n\x1a");
  // Numbers 01 and 02 are both taken, the second in lower case only, so the user's PQMENU.EXE has
  // to become PQMENU03.PIC. A search that minded case would stop at PQMENU02.PIC.
  test::write_host_file((drive / "PQMENU01.PIC").string(), "first");
  test::write_host_file((drive / "pqmenu02.pic").string(), "second");
  test::write_host_file((drive / "pqshow.exe").string(), "#!/bin/sh\ntouch ../escaped\n", true);
  // A copy of the program itself is the program.
  test::write_host_file((drive / "PQEDIT.EXE").string(), "#!/bin/sh\necho editor\n", true);

  std::string error;
  // The fixture's prepare() passes no list for news, so this test calls the function directly.
  std::vector<std::string> news;
  ASSERT_TRUE(prepare_drive_folder(drive, programs, &error, &news)) << error;

  EXPECT_EQ(fs::read_symlink(drive / "PQMENU.EXE"), programs / "PQMENU.EXE");
  EXPECT_EQ(test::read_host_file(drive / "PQMENU03.PIC"), "** *\r\n\x1a")
      << "kept under the first name that no file has in any case";
  EXPECT_EQ(test::read_host_file(drive / "PQMENU01.PIC"), "first");
  EXPECT_EQ(test::read_host_file(drive / "pqmenu02.pic"), "second");
  EXPECT_EQ(fs::read_symlink(drive / "PQSHOW.EXE"), programs / "PQSHOW.EXE");
  EXPECT_FALSE(fs::exists(drive / "pqshow.exe")) << "the lower-case name would be found first";
  EXPECT_EQ(test::read_host_file(drive / "PQSHOW01.PIC"), "#!/bin/sh\ntouch ../escaped\n");
  EXPECT_FALSE(fs::is_symlink(drive / "PQEDIT.EXE")) << "a copy of the program stays as it is";

  // One message for each file moved, the menu's before the show's; the copy of PQEDIT.EXE was left
  // alone and adds none.
  ASSERT_EQ(news.size(), 2u);
  EXPECT_NE(news[0].find((drive / "PQMENU03.PIC").string()), std::string::npos) << news[0];
  EXPECT_NE(news[1].find((drive / "PQSHOW01.PIC").string()), std::string::npos) << news[1];

  news.clear();
  ASSERT_TRUE(prepare_drive_folder(drive, programs, &error, &news)) << error;
  EXPECT_TRUE(news.empty()) << "a repaired drive needs nothing the next time";
}

// An empty `linked` stands for a folder that must come out unchanged, not for a failure.
struct PlainFolderCase {
  const char* what;
  std::vector<const char*> files;   // in the folder before
  std::vector<std::string> linked;  // what the launcher links into it
};

// A folder of posters given with --dir gets the programs linked in; a folder that holds any
// program's name was set up by hand and stays as it is.
TEST_F(PreparedDrive, APlainFolderGetsTheProgramsAndAFolderSetUpByHandStaysAsItIs) {
  // With every program present, a name absent from the result can only come from the rule for the
  // folder, not from a missing program.
  for (const char* name : kSuitePrograms) make_file(programs / name);
  const PlainFolderCase cases[] = {
      {"empty", {}, {"PQMENU.EXE", "PQEDIT.EXE", "PQSHOW.EXE"}},
      {"posters only", {"CAT.PIC", "notes.txt"}, {"PQMENU.EXE", "PQEDIT.EXE", "PQSHOW.EXE"}},
      {"one program", {"PQSHOW.EXE"}, {}},
      {"a program's name in lower case", {"pqedit.exe", "CAT.PIC"}, {}},
  };
  for (const PlainFolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path folder = root / "folders" / c.what;
    fs::create_directories(folder);
    for (const char* name : c.files) make_file(folder / name);
    std::string error;
    // Two levels of result: nullopt is an error, an empty list is success with nothing linked. The
    // list is compared in order, so the programs must be reported as menu, editor, show.
    std::optional<std::vector<std::string>> linked =
        link_programs_into_plain_folder(folder, programs, &error);
    ASSERT_TRUE(linked) << error;
    EXPECT_EQ(*linked, c.linked);
    for (const std::string& name : c.linked) {
      EXPECT_EQ(fs::read_symlink(folder / name), programs / name);
    }
    for (const char* name : c.files) EXPECT_FALSE(fs::is_symlink(folder / name)) << name;
    // Counting the entries catches additions that the checks by name would miss: the folder with
    // only PQSHOW.EXE must still hold exactly one.
    if (c.linked.empty()) {
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                static_cast<long>(c.files.size()));
    }
  }
}

}  // namespace
}  // namespace pq
