// Which files of a drive a start runs: only the suite's own programs, found through links or as
// copies byte for byte; whatever else a folder holds under a program's name never runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/program_loader.h"
#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// A programs folder of stand-ins that the host can start, and a drive beside it where each case
// puts one file under the name it starts.
class ProgramRecognition : public ::testing::Test {
 protected:
  // The paths are relative because the member folder, built before this body runs, has already
  // made the scratch folder the current one. They therefore name the same files as programs and
  // folder.path() do in the tests.
  ProgramRecognition() {
    fs::create_directories("bin");
    fs::create_directories("drive");
    fs::create_directories("elsewhere");
    test::write_startable_file("bin/PQMENU.EXE");
    test::write_host_file("bin/PQEDIT.EXE", "#!/bin/sh\necho editor\n", true);
    test::write_host_file("bin/pixelquilter", "#!/bin/sh\necho launcher\n", true);
    // Written without the execute permission, so that a name and place in bin/ are not enough to
    // be started.
    test::write_host_file("bin/NOEXEC.EXE", "#!/bin/sh\n", false);
    // Bears a suite program's name but lies outside bin/ with other contents, so a link to it must
    // be refused.
    test::write_host_file("elsewhere/PQMENU.EXE", "#!/bin/sh\ntouch ../escaped\n", true);
  }

  // Must stay declared before programs, whose initializer calls folder.path(); members are built
  // in the order of declaration.
  test::CurrentTempFolder folder;
  fs::path programs = folder.path() / "bin";
};

struct RecognitionCase {
  const char* what;
  const char* drive_name;
  // Called by the test body with the full path of the drive file, which does not exist until this
  // makes it.
  std::function<void(const fs::path& drive_file)> make;
  const char* runs;  // the program of bin/ that is started, or "" for none
};

// GoogleTest finds this by the parameter's namespace and prints the description in a failure
// instead of the bytes of the struct.
void PrintTo(const RecognitionCase& c, std::ostream* out) { *out << c.what; }

class RecognitionTable : public ProgramRecognition,
                         public ::testing::WithParamInterface<RecognitionCase> {};

// The answer must be the path inside programs, not the path on the drive, even when the drive
// holds a full copy.
TEST_P(RecognitionTable, OnlyTheSuitesOwnProgramsRun) {
  const RecognitionCase& c = GetParam();
  const fs::path drive_file = folder.path() / "drive" / c.drive_name;
  c.make(drive_file);
  std::optional<fs::path> runs = suite_program_at(drive_file.string(), programs);
  // Looks at the first character, since comparing the pointer with "" would not compare text.
  if (*c.runs == '\0') {
    EXPECT_EQ(runs, std::nullopt);
  } else {
    EXPECT_EQ(runs, programs / c.runs);
  }
  // The yes-or-no question must agree with the lookup in every case of the table.
  EXPECT_EQ(is_suite_program(drive_file.string(), programs), *c.runs != '\0');
}

// The target is stored as given and need not exist, which the dangling case relies on. A relative
// target counts from the link's own folder, not from the current one.
void link_to(const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); }

std::string bytes_of(const char* path) { return test::read_host_file(path); }

// The lambdas run inside the test body, so fs::absolute and the relative paths in them resolve in
// that test's scratch folder, not where the table is built.
INSTANTIATE_TEST_SUITE_P(
    Drives, RecognitionTable,
    ::testing::Values(
        RecognitionCase{"a link to the program", "PQMENU.EXE",
                        [](const fs::path& f) { link_to(fs::absolute("bin/PQMENU.EXE"), f); },
                        "PQMENU.EXE"},
        RecognitionCase{"a relative link through another link", "PQMENU.EXE",
                        [](const fs::path& f) {
                          // Read from drive/, this leads to bin/PQMENU.EXE, so the whole chain is
                          // drive/PQMENU.EXE, drive/HOP.EXE, bin/PQMENU.EXE.
                          link_to("../bin/PQMENU.EXE", "drive/HOP.EXE");
                          link_to("HOP.EXE", f);
                        },
                        "PQMENU.EXE"},
        RecognitionCase{"a copy byte for byte, its name in lower case", "pqedit.exe",
                        [](const fs::path& f) {
                          test::write_host_file(f.string(), bytes_of("bin/PQEDIT.EXE"), true);
                        },
                        "PQEDIT.EXE"},
        RecognitionCase{"a copy with one byte changed", "PQEDIT.EXE",
                        [](const fs::path& f) {
                          std::string bytes = bytes_of("bin/PQEDIT.EXE");
                          // Replaces the final line feed and keeps the length, so only a
                          // comparison of the contents can tell the file from the program.
                          bytes.back() = ' ';
                          test::write_host_file(f.string(), bytes, true);
                        },
                        ""},
        RecognitionCase{"a copy of another program under this one's name", "PQEDIT.EXE",
                        [](const fs::path& f) {
                          test::write_host_file(f.string(), bytes_of("bin/PQMENU.EXE"), true);
                        },
                        ""},
        RecognitionCase{"a shell script of the folder's own", "PQMENU.EXE",
                        [](const fs::path& f) {
                          test::write_host_file(f.string(), "#!/bin/sh\ntouch ../escaped\n", true);
                        },
                        ""},
        RecognitionCase{"a link to a script outside", "PQMENU.EXE",
                        [](const fs::path& f) { link_to(fs::absolute("elsewhere/PQMENU.EXE"), f); },
                        ""},
        RecognitionCase{"a link to the launcher, no program", "PQMENU.EXE",
                        [](const fs::path& f) { link_to(fs::absolute("bin/pixelquilter"), f); },
                        ""},
        RecognitionCase{"a link to a program the host cannot start", "NOEXEC.EXE",
                        [](const fs::path& f) { link_to(fs::absolute("bin/NOEXEC.EXE"), f); },
                        ""},
        RecognitionCase{"a link to the programs' folder", "PQMENU.EXE",
                        [](const fs::path& f) { link_to(fs::absolute("bin"), f); }, ""},
        RecognitionCase{"a dangling link", "PQMENU.EXE",
                        [](const fs::path& f) { link_to(fs::absolute("bin/GONE.EXE"), f); },
                        ""}),
    [](const ::testing::TestParamInfo<RecognitionCase>& param) {
      // Test names may hold only letters, digits and underscores, so the index stands in for the
      // description with its blanks; the first case is case0.
      return "case" + std::to_string(param.index);
    });

}  // namespace
}  // namespace pq
