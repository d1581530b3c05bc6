// Names that try to leave their folder, or name a device, typed at both of PQEDIT's prompts.
// Each gives the error the file names promise, in the line that opens the file, or names a
// plain file of the drive's folder; nothing is ever made or read outside that folder.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/robustness/editor_fixture.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

struct TypedName {
  const char* typed;
  // The editor's last words after a save and after a load under that name; empty when it goes
  // on waiting for keys.
  const char* after_save;
  const char* after_load;
  // The host file a save makes in the folder, if any.
  const char* saved_as;
};

const TypedName kNames[] = {
    {"../OUT.PIC", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {"..\\OUT.PIC", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {"/etc/passwd", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {"/tmp/OUT.PIC", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {"SUB/OUT.PIC", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {"..", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {".", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {"", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {"C:../OUT.PIC", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {"C:\\OUT.PIC", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {"..:OUT.PIC", "Bad file number in line 44", "Bad file number in line 49", nullptr},
    {"E:OUT.PIC", "Disk not Ready in line 44", "Disk not Ready in line 49", nullptr},
    {"KYBD:", "Bad file mode in line 44", "", nullptr},
    {"SCRN:", "", "Bad file mode in line 49", nullptr},
    {"LPT1:", "Device Unavailable in line 44", "Device Unavailable in line 49", nullptr},
    {"lpt2:../x", "Device Unavailable in line 44", "Device Unavailable in line 49", nullptr},
    {"COM1:", "Device Unavailable in line 44", "Device Unavailable in line 49", nullptr},
    {"CAS1:", "Device Unavailable in line 44", "Device Unavailable in line 49", nullptr},
    // DOS's own device names without a colon are plain file names here.
    {"CON", "", "File not found in line 49", "CON"},
    {"NUL.PIC", "", "File not found in line 49", "NUL.PIC"},
    {"PRN", "", "File not found in line 49", "PRN"},
    // The rest of a long name is ignored after the 11th position.
    {"ABCDEFGHIJKL/../../x", "", "File not found in line 49", "ABCDEFGH.IJK"},
};

class HostileNames : public EditorFixture, public testing::WithParamInterface<TypedName> {
 protected:
  // The editor's folder is one level inside the test's own, so that a file made outside it
  // would show there.
  HostileNames() {
    fs::create_directory(drive.path() / "disk");
    fs::current_path(drive.path() / "disk");
  }

  void expect_end(const std::optional<int>& status, const std::string& last_words) {
    if (last_words.empty()) {
      EXPECT_EQ(status, std::nullopt) << describe_screen(screen_rows(*machine));
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_TRUE(screen_shows(last_words)) << describe_screen(screen_rows(*machine));
    }
  }
};

TEST_P(HostileNames, StayInTheDrivesFolder) {
  const TypedName& name = GetParam();
  expect_end(run_editor(typed(std::string("S") + name.typed + "\r")), name.after_save);
  std::vector<std::string> made = folder_names(".");
  EXPECT_EQ(made, name.saved_as ? std::vector<std::string>{name.saved_as} : std::vector<std::string>{});
  for (const std::string& file : made) fs::remove(file);
  // A load from the keyboard reads lines until a foreign one.
  expect_end(run_editor(typed(std::string("L") + name.typed + "\r* *\rx\r")), name.after_load);
  EXPECT_EQ(folder_names("."), std::vector<std::string>{});
  EXPECT_EQ(folder_names(".."), std::vector<std::string>{"disk"});
}

INSTANTIATE_TEST_SUITE_P(Editor, HostileNames, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<TypedName>& name) {
                           std::string shown;
                           for (char c : std::string(name.param.typed)) shown += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return std::to_string(name.index) + "_" + shown;
                         });

}  // namespace
}  // namespace pq::test
