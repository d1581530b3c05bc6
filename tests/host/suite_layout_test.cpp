/*
 * Checks how the suite's parts find each other from the path of one executable: the launcher finds
 * programs, samples and icons, and a program finds its launcher. Each test builds just the files
 * it needs in a fresh scratch folder, then compares the answers with paths under root. Several
 * expected paths are never created, so those answers must come from the layout alone.
 */
#include "host/suite_layout.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// A scratch folder holding the build folder's layout (programs beside the launcher in bin/) and
// an installed tree (launcher in bin/, programs in lib/pixelquilter/), made of empty stand-ins.
class SuiteTrees : public ::testing::Test {
 protected:
  // Makes the parent folders first, as the file could not be written without them, and returns the
  // full path to hand to the function under test.
  fs::path executable(const fs::path& relative) {
    fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    test::write_startable_file(path.string());
    return path;
  }

  // Must come before root, which is initialized from it.
  test::CurrentTempFolder folder;
  fs::path root = folder.path();
};

// A program beside the launcher decides for bin/ itself; the installed launcher has none there, so
// the answer moves to lib/pixelquilter. Samples hang from the parent of bin/ in both trees.
TEST_F(SuiteTrees, TheLauncherFindsTheProgramsBesideItOrInTheLibraryFolder) {
  fs::path build_launcher = executable("build/bin/pixelquilter");
  executable("build/bin/PQSHOW.EXE");
  fs::path installed_launcher = executable("opt/x/bin/pixelquilter");
  executable("opt/x/lib/pixelquilter/PQMENU.EXE");

  EXPECT_EQ(programs_folder_of_launcher(build_launcher), root / "build/bin");
  EXPECT_EQ(programs_folder_of_launcher(installed_launcher), root / "opt/x/lib/pixelquilter");
  EXPECT_EQ(samples_folder_of_launcher(build_launcher), root / "build/share/pixelquilter/samples");
  EXPECT_EQ(samples_folder_of_launcher(installed_launcher),
            root / "opt/x/share/pixelquilter/samples");
}

// The size appears twice in the folder name, so 64 gives 64x64. No file is made here.
TEST_F(SuiteTrees, TheWindowsIconIsTheOneOfTheTreesIconTheme) {
  EXPECT_EQ(icon_of_launcher(root / "opt/x/bin/pixelquilter", 64),
            root / "opt/x/share/icons/hicolor/64x64/apps/pixelquilter.png");
  EXPECT_EQ(icon_of_launcher(root / "build/bin/pixelquilter", 16),
            root / "build/share/icons/hicolor/16x16/apps/pixelquilter.png");
}

TEST_F(SuiteTrees, AProgramFindsTheLauncherBesideItOrInTheTreesBinFolder) {
  executable("build/bin/pixelquilter");
  fs::path build_program = executable("build/bin/PQMENU.EXE");
  executable("opt/x/bin/pixelquilter");
  fs::path installed_program = executable("opt/x/lib/pixelquilter/PQMENU.EXE");

  EXPECT_EQ(launcher_of_program(build_program), root / "build/bin/pixelquilter");
  EXPECT_EQ(launcher_of_program(installed_program), root / "opt/x/bin/pixelquilter");
}

// The launcher in opt/x/bin is not created either, yet it is the answer once the one beside is
// refused.
TEST_F(SuiteTrees, ALauncherBesideTheProgramsThatCannotRunIsPassedOver) {
  fs::path beside = root / "opt/x/lib/pixelquilter/pixelquilter";
  fs::create_directories(beside.parent_path());
  test::write_host_file(beside.string(), "not executable");
  fs::path program = executable("opt/x/lib/pixelquilter/PQMENU.EXE");
  EXPECT_EQ(launcher_of_program(program), root / "opt/x/bin/pixelquilter");
}

// A program in no suite tree, such as a test's fixture two folders below a build's bin/, does not
// take that launcher for its own.
TEST_F(SuiteTrees, AProgramOutsideALibraryFolderHasOnlyTheLauncherBesideIt) {
  // This launcher lies at ../../bin from the fixture's folder, just where an installed program
  // would find its own.
  executable("build/bin/pixelquilter");
  fs::path fixture = executable("build/tests/fixtures/STARTER.EXE");
  EXPECT_EQ(launcher_of_program(fixture), root / "build/tests/fixtures/pixelquilter");
  // Here the program's folder is called pixelquilter, but its parent is other and not lib, so the
  // name alone must not make it a library folder.
  executable("other/pixelquilter/bin/pixelquilter");
  fs::path misplaced = executable("other/pixelquilter/PQMENU.EXE");
  EXPECT_EQ(launcher_of_program(misplaced), root / "other/pixelquilter/pixelquilter");
}

}  // namespace
}  // namespace pq
