// Names that try to leave their folder, or name a device, typed at every prompt for a file
// name: PQEDIT's save and load, PQSHOW's picture name, PQMENU's poster to print. Each gives the
// error the file names promise in the line that opens the file, and the program's own answer
// to it, or names a plain file of the drive's folder; nothing is made or read outside it.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "display/display_program.h"
#include "menu/menu_program.h"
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

void PrintTo(const TypedName& value, std::ostream* out) { *out << '"' << value.typed << '"'; }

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

// The displayer adds ".PIC" to what is typed (8 characters at most, a "." ends the entry), and
// any failure of the open says "File not found." and waits for a line; the keyboard as a file
// is read like any poster, a line of keys at a time.
struct PictureName {
  const char* typed;
  bool not_found;
};

void PrintTo(const PictureName& value, std::ostream* out) { *out << '"' << value.typed << '"'; }

class HostilePictureNames : public EditorFixture, public testing::WithParamInterface<PictureName> {};

TEST_P(HostilePictureNames, AreNotFoundOrReadAsTheyName) {
  fs::create_directory(drive.path() / "disk");
  fs::current_path(drive.path() / "disk");
  write_host_file("CAT.PIC", "*\r\n");
  const std::optional<int> status =
      run_program_with_keys(con, display::make_display,
                    typed(std::string(GetParam().typed) + "\r1" + (GetParam().not_found ? "" : "*\r")));
  EXPECT_EQ(status, std::nullopt);
  EXPECT_EQ(screen_shows("File not found."), GetParam().not_found) << describe_screen(screen_rows(*machine));
  EXPECT_EQ(con.pixel_at(1, 1) != 0, !GetParam().not_found);
  EXPECT_EQ(folder_names("."), std::vector<std::string>{"CAT.PIC"});
  EXPECT_EQ(folder_names(".."), std::vector<std::string>{"disk"});
}

INSTANTIATE_TEST_SUITE_P(Displayer, HostilePictureNames,
                         testing::Values(PictureName{"/etc/pas", true}, PictureName{"\\CAT", true},
                                         PictureName{"C:/CAT", true}, PictureName{"..\\CAT", true},
                                         PictureName{"E:CAT", true}, PictureName{"SCRN:", true},
                                         PictureName{"LPT1:", true}, PictureName{"COM1:", true},
                                         PictureName{"KYBD:", false}),
                         [](const testing::TestParamInfo<PictureName>& name) { return std::to_string(name.index); });

// The menu starts over at once when the poster to print cannot be opened, and prints nothing.
class HostilePosterNames : public EditorFixture, public testing::WithParamInterface<const char*> {};

TEST_P(HostilePosterNames, StartTheMenuOver) {
  fs::create_directory(drive.path() / "disk");
  fs::current_path(drive.path() / "disk");
  const std::optional<int> status = run_program_with_keys(con, menu::make_menu, typed(std::string("2") + GetParam() + "\r"));
  EXPECT_EQ(status, std::nullopt);
  EXPECT_FALSE(screen_shows("Poster Name :")) << describe_screen(screen_rows(*machine));
  EXPECT_TRUE(screen_shows("Enter your selection :")) << describe_screen(screen_rows(*machine));
  EXPECT_EQ(machine->printer.accepted, 0u);
  EXPECT_EQ(folder_names("."), std::vector<std::string>{});
  EXPECT_EQ(folder_names(".."), std::vector<std::string>{"disk"});
}

INSTANTIATE_TEST_SUITE_P(Menu, HostilePosterNames,
                         testing::Values("../CAT.PIC", "..\\CAT.PIC", "/etc/passwd", "..", "", "C:/x", "E:CAT.PIC",
                                         "SCRN:", "LPT1:", "COM2:", "CAT.PIC"),
                         [](const testing::TestParamInfo<const char*>& name) { return std::to_string(name.index); });

}  // namespace
}  // namespace pq::test
