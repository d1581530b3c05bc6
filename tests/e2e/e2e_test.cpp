// End-to-end: the real launcher runs real suite programs on the headless monitor with a key
// script, and the screen dumps are compared with the expected files kept beside the tests
// (cases/NAME/keys.txt and cases/NAME/expected/). Pictures (.pbm) are kept only for the cases
// with a file cases/NAME/keep-pbm; the others are checked through their text. Setting
// PQ_E2E_UPDATE=1 writes what the run gave into expected/ instead, for a person to read through
// before it is committed.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "tests/e2e/cups_server.h"
#include "tests/support/failing_disk.h"
#include "tests/support/process_run.h"
#include "tests/support/require_setup.h"
#include "tests/support/small_disk.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kLauncher = PQ_LAUNCHER;
const fs::path kCases = PQ_E2E_CASES;

// The executables a drive folder can hold, by what they are. The build passes the path of each
// program it has (PQ_EXECUTABLES: "kind=path|kind=path").
using Executable = fs::path;

std::optional<Executable> executable_named(const std::string& kind) {
  std::istringstream entries(PQ_EXECUTABLES);
  for (std::string entry; std::getline(entries, entry, '|');) {
    size_t equals = entry.find('=');
    if (entry.substr(0, equals) == kind) return fs::path(entry.substr(equals + 1));
  }
  return std::nullopt;
}

fs::path path_of(const std::string& kind) { return executable_named(kind).value(); }

std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The first line where two texts differ, both versions shown.
std::string first_difference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string line_a, line_b;
  for (int line = 1;; ++line) {
    bool more_a = static_cast<bool>(std::getline(a, line_a));
    bool more_b = static_cast<bool>(std::getline(b, line_b));
    if (!more_a && !more_b) return "they differ in their line ends";
    if (line_a != line_b || more_a != more_b) {
      return "line " + std::to_string(line) + ":\n  expected: \"" + (more_a ? line_a : "<none>") +
             "\"\n  actual:   \"" + (more_b ? line_b : "<none>") + "\"";
    }
  }
}

class Scratch {
 public:
  Scratch() {
    root_ = test::make_scratch_folder("pq-e2e");
    fs::create_directories(drive());
  }
  ~Scratch() { fs::remove_all(root_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path root() const { return root_; }
  fs::path drive() const { return root_ / "drive"; }
  fs::path dumps() const { return root_ / "dumps"; }

  void install(const std::string& name, const Executable& executable) const {
    fs::create_symlink(executable, drive() / name);
  }

 private:
  fs::path root_;
};

ProcessResult run_launcher(const Scratch& scratch, std::vector<std::string> arguments,
                           const std::string& input = "",
                           const std::vector<std::string>& extra_environment = {}) {
  ProcessSpec spec;
  spec.arguments = {kLauncher.string(), "--monitor", "headless", "--dir", scratch.drive().string(),
                    "--dump", scratch.dumps().string()};
  spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
  spec.folder = scratch.root();
  // The print spool in the scratch folder, not in the home of whoever runs the tests. A
  // variable given again replaces the one inherited.
  std::vector<std::string> extra = extra_environment;
  extra.push_back("XDG_STATE_HOME=" + (scratch.root() / "state").string());
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (const std::string& entry : environment_without_display()) {
    if (std::none_of(extra.begin(), extra.end(), [&](const std::string& e) { return name_of(e) == name_of(entry); })) {
      spec.environment.push_back(entry);
    }
  }
  spec.environment.insert(spec.environment.end(), extra.begin(), extra.end());
  spec.input = input;
  return run_process(spec);
}

// A case as its folder describes it in case.txt: lines of "KEY VALUE", "#" starting a comment.
//   program NAME=KIND  installs that executable in the drive under NAME (KIND: menu, editor,
//                      display, stand_in); repeatable
//   args A B ...       launcher arguments after --keys; "{root}" stands for the scratch folder
//   status N           the launcher's exit status (0 when not given)
//   stderr TEXT        a part that standard error must hold; without it, it must be empty
//   small-disk F SIZE  a tmpfs of SIZE ("32k") on the scratch folder's F, holding the files of
//                      the case's F/ (a full disk; needs root)
//   bad-spot F FILE N  the files of the case's F/ on a read-only disk on the scratch folder's F,
//                      whose reads of FILE fail from its byte N on (needs root and FUSE)
// Beside it: keys.txt, expected/ (the dumps), drive/ (files and links copied into the drive
// before the run) and expected-files/ (files, relative to the scratch folder, that must hold
// exactly these bytes afterwards: expected-files/drive/CAT.PIC, expected-files/printed.txt).
struct BadSpot {
  std::string folder;
  std::string file;
  size_t fails_from = 0;
};

struct ScriptCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> programs;  // drive name, kind
  std::vector<std::string> arguments;
  int status = 0;
  std::string errors_part;
  std::vector<std::pair<std::string, std::string>> small_disks;  // folder, size
  std::vector<BadSpot> bad_spots;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

ScriptCase read_case(const fs::path& folder) {
  ScriptCase c;
  c.name = folder.filename().string();
  std::ifstream in(folder / "case.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (size_t hash = line.find('#'); hash != std::string::npos && line.rfind("stderr", 0) != 0) {
      line.erase(hash);
    }
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (key == "program") {
      size_t equals = rest.find('=');
      c.programs.emplace_back(rest.substr(0, equals), rest.substr(equals + 1));
    } else if (key == "args") {
      std::istringstream arguments(rest);
      for (std::string argument; arguments >> argument;) c.arguments.push_back(argument);
    } else if (key == "status") {
      c.status = std::stoi(rest);
    } else if (key == "stderr") {
      c.errors_part = rest;
    } else if (key == "small-disk") {
      std::istringstream words_of_disk(rest);
      std::string disk_folder, size;
      words_of_disk >> disk_folder >> size;
      c.small_disks.emplace_back(disk_folder, size);
    } else if (key == "bad-spot") {
      std::istringstream words_of_spot(rest);
      BadSpot spot;
      words_of_spot >> spot.folder >> spot.file >> spot.fails_from;
      c.bad_spots.push_back(spot);
    } else {
      ADD_FAILURE() << folder / "case.txt" << ": unknown key " << key;
    }
  }
  return c;
}

std::vector<ScriptCase> all_cases() {
  std::vector<ScriptCase> cases;
  for (const auto& entry : fs::directory_iterator(kCases)) {
    if (fs::exists(entry.path() / "case.txt")) cases.push_back(read_case(entry.path()));
  }
  std::sort(cases.begin(), cases.end(),
            [](const ScriptCase& a, const ScriptCase& b) { return a.name < b.name; });
  return cases;
}

std::string case_name(const ::testing::TestParamInfo<ScriptCase>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Every file below `folder`, as paths relative to it.
std::vector<fs::path> files_below(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder));
  }
  return files;
}

// The files and links below `from` into `to`; a link stays a link, its target as it was.
void copy_tree(const fs::path& from, const fs::path& to) {
  if (!fs::is_directory(from)) return;
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path copy = to / entry.path().lexically_relative(from);
    fs::create_directories(copy.parent_path());
    if (entry.is_symlink()) {
      fs::copy_symlink(entry.path(), copy);
    } else if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), copy);
    }
  }
}

// The disks a case asks for, mounted in the scratch folder until the case is done.
class CaseDisks {
 public:
  // The reason when one cannot be mounted.
  std::optional<std::string> mount(const ScriptCase& c, const fs::path& case_folder, const Scratch& scratch) {
    for (const auto& [folder, size] : c.small_disks) {
      small_.push_back(std::make_unique<SmallDisk>());
      if (auto why = small_.back()->mount(scratch.root() / folder, size)) return why;
      copy_tree(case_folder / folder, scratch.root() / folder);
    }
    for (const BadSpot& spot : c.bad_spots) {
      std::vector<FailingDisk::File> files;
      for (const auto& entry : fs::directory_iterator(case_folder / spot.folder)) {
        const std::string name = entry.path().filename().string();
        std::optional<size_t> fails_from;
        if (name == spot.file) fails_from = spot.fails_from;
        files.push_back({name, read_host_file(entry.path()), fails_from});
      }
      failing_.push_back(std::make_unique<FailingDisk>());
      if (auto why = failing_.back()->mount(scratch.root() / spot.folder, files)) return why;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::unique_ptr<SmallDisk>> small_;
  std::vector<std::unique_ptr<FailingDisk>> failing_;
};

class Scripted : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripted, DumpsAreTheExpectedOnes) {
  const ScriptCase& c = GetParam();
  Scratch scratch;
  fs::path folder = kCases / c.name;
  for (const auto& [name, kind] : c.programs) {
    std::optional<Executable> executable = executable_named(kind);
    ASSERT_TRUE(executable) << c.name << ": no executable of the kind " << kind << " is built";
    scratch.install(name, *executable);
  }
  copy_tree(folder / "drive", scratch.drive());
  CaseDisks disks;
  if (std::optional<std::string> why = disks.mount(c, folder, scratch)) PQ_REQUIRE_SETUP(false, *why);
  std::vector<std::string> arguments = {"--keys", (folder / "keys.txt").string()};
  for (const std::string& argument : c.arguments) {
    arguments.push_back(replace_all(argument, "{root}", scratch.root().string()));
  }

  ProcessResult result = run_launcher(scratch, arguments);
  ASSERT_FALSE(result.hung) << "the launcher did not end";
  EXPECT_EQ(result.status, c.status) << result.errors;
  if (!c.errors_part.empty()) {
    EXPECT_NE(result.errors.find(c.errors_part), std::string::npos) << result.errors;
  } else {
    EXPECT_EQ(result.errors, "");
  }

  fs::path expected = folder / "expected";
  if (const char* update = std::getenv("PQ_E2E_UPDATE"); update && std::string(update) == "1") {
    fs::remove_all(expected);
    fs::create_directories(expected);
    for (const std::string& name : files_in(scratch.dumps())) {
      if (name.ends_with(".pbm") && !fs::exists(folder / "keep-pbm")) continue;
      fs::copy_file(scratch.dumps() / name, expected / name);
    }
    for (const fs::path& file : files_below(folder / "expected-files")) {
      if (fs::exists(scratch.root() / file)) {
        fs::copy_file(scratch.root() / file, folder / "expected-files" / file,
                      fs::copy_options::overwrite_existing);
      }
    }
    GTEST_SKIP() << "wrote " << expected << "; read it through before committing it";
  }

  // Every expected file must match, and no dump may be missing or extra. Pictures are kept only
  // where a case asks for them; the others are checked through their text.
  std::set<std::string> actual_files = files_in(scratch.dumps());
  std::set<std::string> expected_files = files_in(expected);
  for (const std::string& name : expected_files) {
    ASSERT_TRUE(actual_files.count(name)) << name << " was not written";
    std::string want = read_host_file(expected / name);
    std::string got = read_host_file(scratch.dumps() / name);
    EXPECT_EQ(want, got) << name << " differs at " << first_difference(want, got);
  }
  for (const std::string& name : actual_files) {
    bool picture = name.ends_with(".pbm");
    std::string stem = name.substr(0, name.rfind('.'));
    bool known = expected_files.count(name) || (picture && expected_files.count(stem + ".txt"));
    EXPECT_TRUE(known) << name << " was written but is not expected";
  }
  // Files the programs wrote (posters, printouts), byte for byte.
  for (const fs::path& file : files_below(folder / "expected-files")) {
    ASSERT_TRUE(fs::exists(scratch.root() / file)) << file << " was not written";
    EXPECT_EQ(read_host_file(folder / "expected-files" / file), read_host_file(scratch.root() / file))
        << file << " differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Launcher, Scripted, ::testing::ValuesIn(all_cases()), case_name);

TEST(Launcher, AScriptErrorIsNamedAndNothingRuns) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("menu"));
  fs::path keys = scratch.root() / "bad.txt";
  std::ofstream(keys) << "12\n3 <Foo>\n";
  ProcessResult result = run_launcher(scratch, {"--keys", keys.string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, "pixelquilter: " + keys.string() + ":2:3: unknown token <Foo>\n");
  EXPECT_TRUE(files_in(scratch.dumps()).empty()) << "no dump, since nothing ran";
}

TEST(Launcher, AScriptComesFromStandardInput) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("menu"));
  ProcessResult result = run_launcher(scratch, {"--keys", "-"}, "<dump menu>");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(read_host_file(scratch.dumps() / "menu.txt"),
            read_host_file(kCases / "menu_screen" / "expected" / "menu.txt"));

  ProcessResult broken = run_launcher(scratch, {"--keys", "-"}, "\n\n<ahead>");
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.errors,
            "pixelquilter: <stdin>:3:1: <ahead> is not closed by </ahead>\n");
}

TEST(Launcher, AMissingFirstProgramIsAnError) {
  Scratch scratch;
  // A folder set up by hand, so the launcher links nothing into it.
  scratch.install("PQSHOW.EXE", path_of("display"));
  ProcessResult result = run_launcher(scratch, {});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.errors.find("PQMENU.EXE: File not found"), std::string::npos)
      << result.errors;
  ProcessResult bad_name = run_launcher(scratch, {"*.EXE"});
  EXPECT_EQ(bad_name.status, 2);
  EXPECT_NE(bad_name.errors.find("no DOS program name"), std::string::npos) << bad_name.errors;
}

// A folder someone hands over may hold host programs under the suite's names. None of them runs:
// the launcher refuses a first program that is none of the suite's, and the menu's start of
// one is the start of a file that is no program, which the menu reports as a missing one.
void write_escaping_script(const fs::path& path) {
  std::ofstream(path) << "#!/bin/sh\ntouch ../escaped\n";
  fs::permissions(path, fs::perms::owner_all);
}

TEST(Launcher, AFolderOfPostersRunsNoHostProgramItHolds) {
  {
    Scratch scratch;
    write_escaping_script(scratch.drive() / "PQMENU.EXE");
    ProcessResult result = run_launcher(scratch, {"--keys", "-"}, "");
    EXPECT_EQ(result.status, 2) << result.errors;
    EXPECT_NE(result.errors.find("PQMENU.EXE is none of the suite's programs"), std::string::npos)
        << result.errors;
    EXPECT_FALSE(fs::exists(scratch.root() / "escaped")) << "the folder's script ran";
  }
  {
    Scratch scratch;
    scratch.install("PQMENU.EXE", path_of("menu"));
    write_escaping_script(scratch.drive() / "PQEDIT.EXE");
    fs::create_symlink(scratch.drive() / "PQEDIT.EXE", scratch.drive() / "PQSHOW.EXE");
    ProcessResult result =
        run_launcher(scratch, {"--keys", "-"}, "3<dump editor>x<Enter>1<dump displayer>x<Enter>4");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(read_host_file(scratch.dumps() / "editor.txt").find("Poster Editor Not Found."),
              std::string::npos)
        << read_host_file(scratch.dumps() / "editor.txt");
    EXPECT_NE(read_host_file(scratch.dumps() / "displayer.txt").find("Poster Displayer Not Found."),
              std::string::npos)
        << read_host_file(scratch.dumps() / "displayer.txt");
    EXPECT_NE(result.errors.find("PQEDIT.EXE is none of the suite's programs"), std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("PQSHOW.EXE is none of the suite's programs"), std::string::npos)
        << result.errors;
    EXPECT_FALSE(fs::exists(scratch.root() / "escaped")) << "the folder's script ran";
  }
}

// The bytes of a poster file holding `lines`, as the editor saves it.
std::string poster_bytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  bytes += '\x1a';
  bytes.resize((bytes.size() + 127) / 128 * 128, '\x1a');
  return bytes;
}

// The editor has no error trap, so a typo at L ends it; the drawing is kept first, as a rescue
// poster that L then loads, and a second one never goes over the first. A break while a long
// name has scrolled the picture keeps the picture as drawn.
TEST(Launcher, AnEditorEndedByAnErrorLeavesARescuePosterThatLoads) {
  Scratch scratch;
  scratch.install("PQEDIT.EXE", path_of("editor"));
  const std::vector<std::string> drawn = {" ***", "   *", "   *"};
  ProcessResult typo = run_launcher(scratch, {"--keys", "-", "PQEDIT.EXE"},
                                    "666\n22\nL\nNOSUCH.PIC<Enter>");
  EXPECT_EQ(typo.status, 1) << typo.errors;
  EXPECT_NE(typo.errors.find("the drawing is kept as RESCUE01.PIC in the drive"),
            std::string::npos)
      << typo.errors;
  EXPECT_NE(read_host_file(scratch.dumps() / "final.txt").find("File not found in line 49"),
            std::string::npos);
  EXPECT_EQ(read_host_file(scratch.drive() / "RESCUE01.PIC"), poster_bytes(drawn));

  // Loaded one row lower and one column further right, as every poster is, and saved again.
  ProcessResult load = run_launcher(scratch, {"--keys", "-", "PQEDIT.EXE"},
                                    "L\nRESCUE01.PIC<Enter>\nS\nAGAIN.PIC<Enter>\nL\nNOSUCH<Enter>");
  EXPECT_EQ(load.status, 1) << load.errors;
  std::vector<std::string> again = {"     "};
  for (const std::string& line : drawn) again.push_back(" " + line);
  EXPECT_EQ(read_host_file(scratch.drive() / "AGAIN.PIC"), poster_bytes(again));
  EXPECT_NE(load.errors.find("kept as RESCUE02.PIC"), std::string::npos) << load.errors;
  EXPECT_EQ(read_host_file(scratch.drive() / "RESCUE02.PIC"), poster_bytes(again));
  EXPECT_EQ(read_host_file(scratch.drive() / "RESCUE01.PIC"), poster_bytes(drawn));

  // A name that runs past row 24 scrolls the picture while it is typed; the break comes then.
  std::ofstream(scratch.drive() / "rescue03.pic") << "a file of the person's own";
  ProcessResult broken = run_launcher(
      scratch, {"--keys", "-", "PQEDIT.EXE"}, "666\n22\nS\nABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ<Break>");
  EXPECT_EQ(broken.status, 1) << broken.errors;
  EXPECT_NE(broken.errors.find("kept as RESCUE04.PIC"), std::string::npos) << broken.errors;
  EXPECT_EQ(read_host_file(scratch.drive() / "RESCUE04.PIC"), poster_bytes(drawn));
  EXPECT_EQ(read_host_file(scratch.drive() / "rescue03.pic"), "a file of the person's own");
}

// The launcher's own drive: a save under a program's name is refused (the link leads out of the
// drive) and the drawing rescued; a file put in a program's place by other means is kept, at the
// next start, under a name of its own, which the launcher names, and the menu is back.
TEST(Launcher, ItsOwnDriveRepairsAProgramAFileTookThePlaceOf) {
  Scratch scratch;
  auto run_own_drive = [&](const std::string& keys) {
    ProcessSpec spec;
    spec.arguments = {kLauncher.string(), "--monitor", "headless", "--dump",
                      scratch.dumps().string(), "--keys", "-"};
    spec.folder = scratch.root();
    spec.environment = environment_without_display();
    spec.environment.push_back("XDG_DATA_HOME=" + (scratch.root() / "data").string());
    spec.input = keys;
    return run_process(spec);
  };
  const fs::path drive = scratch.root() / "data" / "pixelquilter" / "drive";
  ProcessResult saved = run_own_drive("3\n6\nS\nPQMENU.EXE<Enter>");
  EXPECT_EQ(saved.status, 1) << saved.errors;
  EXPECT_NE(read_host_file(scratch.dumps() / "final.txt").find("Too many files in line 44"),
            std::string::npos)
      << read_host_file(scratch.dumps() / "final.txt");
  EXPECT_NE(saved.errors.find("kept as RESCUE01.PIC"), std::string::npos) << saved.errors;
  EXPECT_EQ(read_host_file(drive / "RESCUE01.PIC"), poster_bytes({" *"}));
  ASSERT_TRUE(fs::is_symlink(drive / "PQMENU.EXE")) << "the save took the program's place";

  // A poster copied over the program's name by hand.
  fs::remove(drive / "PQMENU.EXE");
  const std::string poster = poster_bytes({"* *"});
  std::ofstream(drive / "PQMENU.EXE", std::ios::binary) << poster;
  ProcessResult again = run_own_drive("<dump menu>4");
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_NE(again.errors.find("it is kept as " + (drive / "PQMENU01.PIC").string()),
            std::string::npos)
      << again.errors;
  EXPECT_EQ(read_host_file(drive / "PQMENU01.PIC"), poster);
  EXPECT_TRUE(fs::is_symlink(drive / "PQMENU.EXE"));
  EXPECT_EQ(read_host_file(scratch.dumps() / "menu.txt"),
            read_host_file(kCases / "menu_screen" / "expected" / "menu.txt"));
}

// The man page's own example: a folder that holds only posters runs the suite as it is, the
// programs linked in by the launcher, which says so.
TEST(Launcher, AFolderOfPostersOnlyRunsTheSuite) {
  Scratch scratch;
  std::ofstream(scratch.drive() / "CAT.PIC", std::ios::binary) << "** \r\n\x1a";
  ProcessResult result = run_launcher(scratch, {"--keys", "-"}, "1<dump listing>EXIT<Enter>4");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(result.errors.find("held none of the suite's programs: linked PQMENU.EXE, PQEDIT.EXE "
                               "and PQSHOW.EXE into it"),
            std::string::npos)
      << result.errors;
  EXPECT_NE(read_host_file(scratch.dumps() / "listing.txt").find("CAT     .PIC"), std::string::npos)
      << read_host_file(scratch.dumps() / "listing.txt");
  ProcessResult again = run_launcher(scratch, {"--keys", "-"}, "4");
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(again.errors, "") << "the second start finds the folder ready";
}

// A program started straight from a shell puts itself under the launcher beside it, with the
// folder it was started in as the drive; so does one whose inherited descriptor names no
// machine. Without that it would poll a keyboard nobody feeds, on a private machine, and never
// end; here, with neither a display nor a terminal, the launcher it became says that nothing can
// show the suite and ends.
TEST(Launcher, AProgramStartedDirectlyRunsUnderTheLauncher) {
  Scratch scratch;
  fs::path bin = scratch.root() / "bin";
  fs::create_directories(bin);
  // Copies, since a program finds the launcher beside its own file, links resolved.
  fs::copy_file(kLauncher, bin / "pixelquilter");
  fs::copy_file(path_of("stand_in"), bin / "PQSHOW.EXE");
  fs::create_symlink(bin / "PQSHOW.EXE", scratch.drive() / "PQSHOW.EXE");

  for (const char* inherited : {"", "PIXELQUILTER_MACHINE_FD=0"}) {
    ProcessSpec spec;
    spec.arguments = {(scratch.drive() / "PQSHOW.EXE").string()};
    spec.folder = scratch.drive();
    spec.environment = environment_without_display();
    if (*inherited) spec.environment.push_back(inherited);
    spec.guard = 10s;
    ProcessResult result = run_process(spec);
    EXPECT_FALSE(result.hung) << "the program did not find the launcher; " << inherited;
    EXPECT_EQ(result.status, 2) << result.errors;
    EXPECT_NE(result.errors.find("nothing can show the suite"), std::string::npos) << result.errors;
  }
}

// A folder that the user running the launcher cannot read, and that user: root ignores
// permission bits, so then the launcher runs as "nobody". On CI a fault that cannot be set up
// fails the test instead of skipping it.
class UnreadableFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(scratch.root(), fs::perms(0755));
    fs::permissions(scratch.drive(), fs::perms(0777));
    scratch.install("PQMENU.EXE", path_of("menu"));
    fs::create_directories(secret());
    std::ofstream(secret() / "keys.txt") << "4";
    fs::create_directories(secret() / "drive");
    fs::permissions(secret(), fs::perms::none);
    PQ_REQUIRE_SETUP(folder_denied_to(secret(), user), "no folder that the launcher cannot read");
  }
  void TearDown() override { fs::permissions(secret(), fs::perms(0700)); }

  fs::path secret() const { return scratch.root() / "secret"; }

  ProcessResult run_as_user(std::vector<std::string> arguments,
                            std::vector<std::string> environment = environment_without_display()) {
    ProcessSpec spec;
    spec.arguments = {kLauncher.string(), "--monitor", "headless"};
    spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
    spec.folder = scratch.root();
    spec.environment = std::move(environment);
    spec.user = user;
    return run_process(spec);
  }

  Scratch scratch;
  std::optional<HostUser> user = user_stopped_by_permissions();
};

// Every folder or file the launcher cannot use ends it before anything runs with one line that
// names the path and the reason, and status 2.
TEST_F(UnreadableFolder, EndsTheLauncherWithOneLineNamingThePathAndTheReason) {
  const std::string drive = scratch.drive().string();
  const std::string hidden = secret().string();
  std::ofstream(scratch.root() / "plain") << "a file";
  fs::create_directories(scratch.root() / "read-only");
  fs::permissions(scratch.root() / "read-only", fs::perms(0555));
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--dir", hidden}, hidden + ": cannot be read: Permission denied"},
      {{"--dir", hidden + "/drive"}, hidden + "/drive: cannot be read: Permission denied"},
      {{"--dir", (scratch.root() / "plain").string()},
       (scratch.root() / "plain").string() + ": is not a folder"},
      {{"--dir", (scratch.root() / "missing").string()},
       (scratch.root() / "missing").string() + ": no such folder"},
      {{"--dir", drive, "--dump", hidden + "/dumps"},
       hidden + "/dumps: cannot be made: Permission denied"},
      {{"--dir", drive, "--dump", (scratch.root() / "read-only").string()},
       (scratch.root() / "read-only").string() + ": cannot be written: Permission denied"},
      {{"--dir", drive, "--keys", hidden + "/keys.txt"},
       hidden + "/keys.txt: cannot read the key script: Permission denied"},
      {{"--dir", drive, "--drive", "D=" + hidden}, "--drive D: " + hidden + ": cannot be read: Permission denied"},
      {{"--dir", drive, "--drive", "D=" + (scratch.root() / "plain").string()},
       "--drive D: " + (scratch.root() / "plain").string() + ": is not a folder"},
      {{"--dir", drive, "--printer", "file:" + (scratch.root() / "read-only" / "lpt.txt").string()},
       "--printer file:" + (scratch.root() / "read-only" / "lpt.txt").string() + ": the folder " +
           (scratch.root() / "read-only").string() + " cannot be written: Permission denied"},
      {{"--dir", drive, "--printer", "file:" + (scratch.root() / "plain").string()},
       "--printer file:" + (scratch.root() / "plain").string() + ": cannot be written: Permission denied"},
      {{"--dir", drive, "--printer", "pdf:" + (scratch.root() / "read-only").string()},
       "--printer pdf:" + (scratch.root() / "read-only").string() + ": cannot be written: Permission denied"},
  };
  for (const Case& c : cases) {
    ProcessResult result = run_as_user(c.arguments);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.errors, "pixelquilter: " + c.message + "\n");
  }

  // The launcher's own drive folder, in a home that it cannot read.
  std::vector<std::string> environment;
  for (const std::string& entry : environment_without_display()) {
    if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_DATA_HOME=")) {
      environment.push_back(entry);
    }
  }
  environment.push_back("HOME=" + hidden);
  ProcessResult result = run_as_user({"--keys", "-"}, environment);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, "pixelquilter: " + hidden +
                               "/.local/share/pixelquilter/drive: cannot be made: Permission denied\n");
}

// A dump that cannot be written says why, the run goes on, and the launcher ends with 3.
TEST(Launcher, ADumpThatCannotBeWrittenSaysWhyAndEndsWithItsOwnStatus) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("menu"));
  fs::create_directories(scratch.dumps() / "first.txt");  // a folder where the dump's file goes
  ProcessResult result = run_launcher(scratch, {"--keys", "-"}, "<dump first>x<dump menu>");
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.errors, "pixelquilter: cannot write " + (scratch.dumps() / "first.txt").string() +
                               ": Is a directory\n");
  EXPECT_EQ(read_host_file(scratch.dumps() / "menu.txt"),
            read_host_file(kCases / "menu_screen" / "expected" / "menu.txt"));
}

// With standard error (or all three) closed, the launcher's diagnostics must not land in the
// machine's memory, which would take the closed descriptor's number: the menu's screen stays
// the menu's after a dump that failed was reported.
TEST(Launcher, ClosedStandardDescriptorsKeepDiagnosticsOutOfTheMachine) {
  const std::vector<int> closings[] = {{2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closings) {
    Scratch scratch;
    scratch.install("PQMENU.EXE", path_of("menu"));
    fs::create_directories(scratch.dumps() / "first.txt");
    fs::path keys = scratch.root() / "keys.txt";
    std::ofstream(keys) << "<dump first>x<dump menu>";
    ProcessSpec spec;
    spec.arguments = {kLauncher.string(), "--monitor", "headless", "--dir", scratch.drive().string(),
                      "--dump", scratch.dumps().string(), "--keys", keys.string()};
    spec.folder = scratch.root();
    spec.environment = environment_without_display();
    spec.closed = closed;
    ProcessResult result = run_process(spec);
    EXPECT_EQ(result.status, 3) << closed.size();
    EXPECT_EQ(read_host_file(scratch.dumps() / "menu.txt"),
              read_host_file(kCases / "menu_screen" / "expected" / "menu.txt"))
        << closed.size() << " closed";
  }
}

// Whether the process is gone: no such process, or a zombie that nobody has reaped yet.
bool process_is_gone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::string stat = read_host_file("/proc/" + std::to_string(pid) + "/stat");
  size_t after_name = stat.rfind(')');
  return after_name != std::string::npos && stat.compare(after_name, 3, ") Z") == 0;
}

// The launcher's end is a hard one: a program deaf to SIGTERM is killed after a short grace,
// and so is a process it started, however the run came to its end.
TEST(Launcher, EndsEveryProcessOfTheChainHowEverTheRunEnds) {
  struct Case {
    const char* what;
    const char* keys;
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {"timed out", "kh", {"--timeout", "1"}, 124},
      {"script played out", "k", {}, 0},
      {"the program ended", "kq", {}, 0},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    scratch.install("PQSHOW.EXE", path_of("stand_in"));
    std::vector<std::string> arguments = {"--keys", "-"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.push_back("PQSHOW.EXE");
    ProcessResult result = run_launcher(scratch, arguments, c.keys);
    EXPECT_FALSE(result.hung) << c.what << ": the launcher did not end";
    EXPECT_EQ(result.status, c.status) << c.what << ": " << result.errors;
    std::ifstream pid_file(scratch.drive() / "HELPER.PID");
    pid_t helper = 0;
    ASSERT_TRUE(pid_file >> helper) << c.what << ": the stand-in started no helper";
    EXPECT_TRUE(process_is_gone(helper)) << c.what << ": the program's helper outlived the launcher";
    kill(helper, SIGKILL);
  }
}

// A program that can have no machine (no launcher in its tree, or a launcher that gave it none
// when it started over) says on standard error how to start the suite and ends, instead of
// polling a private machine that nobody sees.
TEST(Launcher, AProgramWithNoMachineSaysHowToStartTheSuite) {
  Scratch scratch;
  fs::path alone = scratch.root() / "alone";
  fs::path bin = scratch.root() / "bin";
  fs::create_directories(alone);
  fs::create_directories(bin);
  fs::copy_file(path_of("stand_in"), alone / "PQSHOW.EXE");
  fs::copy_file(path_of("stand_in"), bin / "PQSHOW.EXE");
  fs::copy_file(kLauncher, bin / "pixelquilter");
  struct Case {
    fs::path program;
    std::vector<std::string> environment;
    std::string reason;
  };
  const Case cases[] = {
      {alone / "PQSHOW.EXE", {}, "PQSHOW.EXE: found no launcher at " +
                                     (alone / "pixelquilter").string() +
                                     ": No such file or directory\n"},
      {bin / "PQSHOW.EXE", {"PIXELQUILTER_STARTED_OVER=1"},
       "PQSHOW.EXE: the launcher it started over with gave it no machine"},
      {bin / "PQSHOW.EXE", {"PIXELQUILTER_STARTED_OVER=1", "PIXELQUILTER_MACHINE_FD=0"},
       "PQSHOW.EXE: the launcher it started over with gave it no machine"},
  };
  for (const Case& c : cases) {
    ProcessSpec spec;
    spec.arguments = {c.program.string()};
    spec.folder = c.program.parent_path();
    spec.environment = environment_without_display();
    spec.environment.insert(spec.environment.end(), c.environment.begin(), c.environment.end());
    spec.guard = 10s;
    ProcessResult result = run_process(spec);
    ASSERT_FALSE(result.hung) << c.reason;
    EXPECT_EQ(result.status, 1) << c.reason;
    EXPECT_TRUE(result.errors.starts_with(c.reason)) << result.errors;
    EXPECT_NE(result.errors.find("Start the suite with the launcher\npixelquilter"), std::string::npos)
        << result.errors;
  }
}

// ---- Printing: every run goes where --printer says, or without it to the default queue or
// else into a PDF beside the drive; the tests read PDFs back through pdftotext (poppler-utils).

const std::string kStandInLine = "Printed by the stand-in\r\n";

// A PDF's text as pdftotext reads it; pages end with a form feed. Read at a fixed pitch of
// `characters_per_inch` from the print's left edge a quarter inch in, as the launcher's own
// printouts (10) and CUPS's text filter (as the launcher asks it, 10.5) lay it out, so that
// every column comes back where it was printed. Empty when the PDF cannot be read.
std::string text_of_pdf(const fs::path& pdf, double characters_per_inch = 10) {
  ProcessSpec spec;
  spec.arguments = {"/usr/bin/pdftotext", "-fixed", std::to_string(72 / characters_per_inch), "-r", "72",
                    "-x", "18", "-y", "0", "-W", "577", "-H", "842"};
  spec.arguments.insert(spec.arguments.end(), {pdf.string(), "-"});
  spec.folder = pdf.parent_path();
  spec.environment = {"LC_ALL=C.UTF-8"};
  ProcessResult result = run_process(spec);
  return result.status == 0 ? result.output : "";
}

// CUPS's text filter embeds its font, DejaVu Sans Mono, without a map back to Unicode, so
// pdftotext reads each glyph's number in the font as the character. This maps them back
// through the font's own character map; what pdftotext's layout puts in (line ends, page
// breaks, blanks) is kept. The star's glyph number is 13, which pdftotext takes for a carriage
// return and drops: a star reads as a blank. (The glyph numbers of ' ( ) = would read as
// such; the posters here hold none of them.)
std::string text_of_glyph_numbers(const std::string& read) {
  static const std::map<uint32_t, char32_t> characters = [] {
    std::map<uint32_t, char32_t> map;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return map;
    if (FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 0, &face) == 0) {
      FT_UInt glyph = 0;
      for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph)) {
        map.emplace(glyph, static_cast<char32_t>(c));
      }
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return map;
  }();
  std::string text;
  for (size_t at = 0; at < read.size();) {
    const unsigned char lead = static_cast<unsigned char>(read[at]);
    const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    uint32_t code = length == 1 ? lead : lead & (0x3f >> (length - 1));
    for (int i = 1; i < length && at + static_cast<size_t>(i) < read.size(); ++i) {
      code = code << 6 | (static_cast<unsigned char>(read[at + static_cast<size_t>(i)]) & 0x3f);
    }
    at += static_cast<size_t>(length);
    auto found = characters.find(code);
    const char32_t c = code == '\n' || code == '\f' || code == ' ' || found == characters.end()
                           ? static_cast<char32_t>(code) : found->second;
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      text += {static_cast<char>(0xc0 | c >> 6), static_cast<char>(0x80 | (c & 0x3f))};
    } else {
      text += {static_cast<char>(0xe0 | c >> 12), static_cast<char>(0x80 | ((c >> 6) & 0x3f)),
               static_cast<char>(0x80 | (c & 0x3f))};
    }
  }
  return text;
}

// The lines of a text without their trailing blanks, pages split at form feeds.
std::vector<std::vector<std::string>> pages_of(const std::string& text) {
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  auto end_line = [&] {
    line.erase(line.find_last_not_of(" \r") + 1);
    pages.back().push_back(line);
    line.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      end_line();
    } else if (c == '\f') {
      if (!line.empty()) end_line();
      pages.emplace_back();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) end_line();
  if (pages.back().empty()) pages.pop_back();
  // A page's blank tail says nothing.
  for (auto& page : pages) {
    while (!page.empty() && page.back().empty()) page.pop_back();
  }
  return pages;
}

// The printed lines of a print run as they stand on the paper: CR LF ends a line.
std::vector<std::string> printed_lines(const std::string& run) {
  std::vector<std::string> lines;
  for (const auto& page : pages_of(replace_all(run, "\r\n", "\n"))) lines.insert(lines.end(), page.begin(), page.end());
  return lines;
}

std::vector<std::string> all_lines(const std::vector<std::vector<std::string>>& pages) {
  std::vector<std::string> lines;
  for (const auto& page : pages) lines.insert(lines.end(), page.begin(), page.end());
  return lines;
}

// A poster of many rows: the characters of code page 437's frames and accented letters, a row
// of exactly 80, rows with blanks before and between.
std::string tall_framed_poster(int rows) {
  std::string poster = "\xc9\xcd\xcd\xcd\xbb\r\n\xba\x82t\x8a\xba\r\n\xc8\xcd\xcd\xcd\xbc\r\n";
  for (int tens = 0; tens < 8; ++tens) poster += "1234567890";
  poster += "\r\n";
  for (int row = 5; row <= rows; ++row) poster += std::string(static_cast<size_t>(row % 7), ' ') + "* " + std::to_string(row) + "\r\n";
  return poster;
}

// Its lines as they read on paper: the frame and the letters as their Unicode characters, and
// the empty line that the printer's line end at 80 columns leaves after the row of 80.
std::vector<std::string> framed_lines(int rows) {
  std::vector<std::string> lines = printed_lines(tall_framed_poster(rows));
  const std::vector<std::string> frame = {"\u2554\u2550\u2550\u2550\u2557", "\u2551\u00e9t\u00e8\u2551",
                                          "\u255a\u2550\u2550\u2550\u255d"};
  std::copy(frame.begin(), frame.end(), lines.begin());
  lines.insert(lines.begin() + 4, "");
  return lines;
}

// The menu prints a poster into a PDF of its own, named after it, in the folder --printer pdf:
// names: every line in its columns, 66 lines a page, code page 437 as its characters.
TEST(Printing, PdfGivesAPrintoutOfItsOwnForEachPosterPrinted) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("menu"));
  fs::copy_file(kCases / "print_poster" / "drive" / "CAT.PIC", scratch.drive() / "CAT.PIC");
  std::ofstream(scratch.drive() / "TALL.TXT", std::ios::binary) << tall_framed_poster(100);
  const fs::path printouts = scratch.root() / "printouts";
  fs::create_directories(printouts);
  ProcessResult result = run_launcher(
      scratch, {"--keys", "-", "--printer", "pdf:" + printouts.string()},
      "2CAT.PIC<Enter>2TALL.TXT<Enter>2CAT.PIC<Enter>4");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(files_in(printouts), (std::set<std::string>{"CAT.pdf", "CAT-2.pdf", "TALL.pdf"}));
  EXPECT_EQ(result.errors, "pixelquilter: what was printed is in 3 PDF files in " + printouts.string() +
                               ": CAT.pdf, TALL.pdf, CAT-2.pdf\n");

  const std::string printed = read_host_file(kCases / "print_poster" / "expected-files" / "printed.txt");
  const auto cat = pages_of(text_of_pdf(printouts / "CAT.pdf"));
  ASSERT_EQ(cat.size(), 1u) << text_of_pdf(printouts / "CAT.pdf");
  EXPECT_EQ(cat[0], printed_lines(printed));
  EXPECT_EQ(text_of_pdf(printouts / "CAT-2.pdf"), text_of_pdf(printouts / "CAT.pdf"));

  const auto tall = pages_of(text_of_pdf(printouts / "TALL.pdf"));
  ASSERT_EQ(tall.size(), 2u) << "101 lines: 66 on the first page, 35 on the second";
  EXPECT_EQ(tall[0].size(), 66u);
  EXPECT_EQ(tall[1].back(), "  * 100");
  EXPECT_EQ(all_lines(tall), framed_lines(100));
}

// The checks of --printer at start: every target that cannot be used ends the launcher before
// anything runs, with one line naming it and why, and status 2.
TEST(Printing, ATargetThatCannotBeUsedIsRefusedAtStart) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("stand_in"));
  const std::string root = scratch.root().string();
  std::ofstream(scratch.root() / "plain") << "a file";
  const std::vector<std::string> no_scheduler = {"CUPS_SERVER=" + root + "/none.sock"};
  struct Case {
    std::string printer;
    std::string message;
  };
  const Case cases[] = {
      {"file:" + root + "/no/such/folder/lpt.txt",
       "--printer file:" + root + "/no/such/folder/lpt.txt: the folder " + root + "/no/such/folder no such folder"},
      {"file:" + root, "--printer file:" + root + ": is a folder, not a file"},
      {"pdf:" + root + "/missing", "--printer pdf:" + root + "/missing: no such folder"},
      {"pdf:" + root + "/plain", "--printer pdf:" + root + "/plain: is not a folder"},
      {"lp", "--printer lp: the system has no default print queue"},
      {"lp-raw", "--printer lp-raw: the system has no default print queue"},
      {"lp:Office", "--printer lp:Office: CUPS knows no print queue Office"},
      {"lp-raw:Office", "--printer lp-raw:Office: CUPS knows no print queue Office"},
  };
  for (const Case& c : cases) {
    ProcessResult result = run_launcher(scratch, {"--keys", "-", "--printer", c.printer}, "pq", no_scheduler);
    EXPECT_EQ(result.status, 2) << c.printer << ": " << result.errors;
    EXPECT_TRUE(result.errors.starts_with("pixelquilter: " + c.message)) << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_TRUE(files_in(scratch.dumps()).empty()) << c.printer << ": nothing ran";
  }
}

// Without --printer and without a print queue (here: no scheduler to ask), each print run is a
// PDF in "printouts" beside the drive, made only once something is printed.
TEST(Printing, WithoutAQueueEachRunIsAPdfBesideTheDrive) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("stand_in"));
  const std::vector<std::string> no_scheduler = {"CUPS_SERVER=" + (scratch.root() / "none.sock").string()};
  ProcessResult quiet = run_launcher(scratch, {"--keys", "-"}, "q", no_scheduler);
  EXPECT_EQ(quiet.status, 0) << quiet.errors;
  EXPECT_EQ(quiet.errors, "") << "nothing printed, nothing to say";
  EXPECT_FALSE(fs::exists(scratch.root() / "printouts"));

  ProcessResult printed = run_launcher(scratch, {"--keys", "-"}, "ppsp", no_scheduler);
  EXPECT_EQ(printed.status, 0) << printed.errors;
  const fs::path printouts = scratch.root() / "printouts";
  EXPECT_EQ(files_in(printouts), (std::set<std::string>{"printout.pdf", "printout-2.pdf"}));
  EXPECT_EQ(pages_of(text_of_pdf(printouts / "printout.pdf")),
            (std::vector<std::vector<std::string>>{{"Printed by the stand-in", "Printed by the stand-in"}}));
  EXPECT_EQ(printed.errors, "pixelquilter: what was printed is in 2 PDF files in " + printouts.string() +
                                ": printout.pdf, printout-2.pdf\n");
  EXPECT_FALSE(fs::exists(scratch.drive() / "LPT1.TXT"));
}

// A stand-in for lpstat, first on PATH: it notes each call in ASKED in the scratch folder and
// then does what `script` says.
std::string path_with_lpstat(const Scratch& scratch, const std::string& script) {
  const fs::path bin = scratch.root() / "fake-bin";
  fs::create_directories(bin);
  std::ofstream(bin / "lpstat") << "#!/bin/sh\necho \"$@\" >> " << (scratch.root() / "ASKED").string() << "\n"
                                << script << "\n";
  fs::permissions(bin / "lpstat", fs::perms(0755));
  return "PATH=" + bin.string() + ":" + std::getenv("PATH");
}

// The default queue is asked for once, at the first print, never at a start that prints
// nothing; a print server that does not answer then is named, and the print goes into a PDF.
TEST(Printing, TheDefaultQueueIsAskedForOnceAtTheFirstPrint) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("stand_in"));
  const std::string stalled = path_with_lpstat(scratch, "exec sleep 60");
  ProcessResult quiet = run_launcher(scratch, {"--keys", "-"}, "q", {stalled});
  EXPECT_EQ(quiet.status, 0) << quiet.errors;
  EXPECT_FALSE(fs::exists(scratch.root() / "ASKED")) << "a start that prints nothing asks nothing";

  ProcessResult printed = run_launcher(scratch, {"--keys", "-"}, "pspq", {stalled});
  EXPECT_EQ(printed.status, 0) << printed.errors;
  EXPECT_EQ(read_host_file(scratch.root() / "ASKED"), "-d\n") << "asked once for two prints";
  const fs::path printouts = scratch.root() / "printouts";
  EXPECT_EQ(files_in(printouts), (std::set<std::string>{"printout.pdf", "printout-2.pdf"}));
  EXPECT_NE(printed.errors.find("the print server did not answer within 2 seconds, so what is printed goes "
                                "into PDF files in " + printouts.string()),
            std::string::npos)
      << printed.errors;
}

// A print file given as a link: the launcher follows it once, at start, as the person chose it
// (a link put in its place later is not followed: PrinterHostTest).
TEST(Printing, APrintFileGivenAsALinkIsFollowedAtStart) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("stand_in"));
  const fs::path outside = scratch.root() / "outside.txt";
  std::ofstream(outside) << "mine\n";
  fs::create_symlink(outside, scratch.drive() / "LPT1.TXT");
  ProcessResult chosen = run_launcher(scratch, {"--keys", "-", "--printer", "file:" + (scratch.drive() / "LPT1.TXT").string()}, "pq");
  EXPECT_EQ(chosen.status, 0) << chosen.errors;
  EXPECT_EQ(read_host_file(outside), "mine\n" + kStandInLine);
}

// A file printed into itself ends at the size it had when it was opened: the print file is the
// poster itself here, and the print sends the poster once.
TEST(Printing, AFilePrintedIntoItselfIsPrintedOnce) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("menu"));
  const std::string poster = read_host_file(kCases / "print_poster" / "drive" / "CAT.PIC");
  std::ofstream(scratch.drive() / "CAT.PIC", std::ios::binary) << poster;
  const std::string printed = read_host_file(kCases / "print_poster" / "expected-files" / "printed.txt");
  ProcessResult result = run_launcher(
      scratch, {"--keys", "-", "--printer", "file:" + (scratch.drive() / "CAT.PIC").string()},
      "2CAT.PIC<Enter>4");
  ASSERT_FALSE(result.hung);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(read_host_file(scratch.drive() / "CAT.PIC"), poster + printed);
}

// The runs of a launcher that was killed stay in its spool folder under the user's state
// folder; the next start takes them over and prints them before its own.
TEST(Printing, RunsAKilledLauncherLeftArePrintedAtTheNextStart) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("stand_in"));
  const fs::path left = scratch.root() / "state" / "pixelquilter" / "spool" / "session-gone";
  fs::create_directories(left);
  std::ofstream(left / "run-000001-CAT.PIC.prn", std::ios::binary) << "handed over\r\n";
  std::ofstream(left / "run-000002-DOG.PIC.part", std::ios::binary) << "being printed\r\n";
  const fs::path printouts = scratch.root() / "printouts";
  fs::create_directories(printouts);
  ProcessResult result = run_launcher(scratch, {"--keys", "-", "--printer", "pdf:" + printouts.string()}, "q");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(files_in(printouts), (std::set<std::string>{"CAT.pdf", "DOG.pdf"}));
  EXPECT_EQ(pages_of(text_of_pdf(printouts / "DOG.pdf")),
            (std::vector<std::vector<std::string>>{{"being printed"}}));
  EXPECT_NE(result.errors.find("2 print runs that an earlier start left unprinted are printed now"),
            std::string::npos) << result.errors;
  EXPECT_FALSE(fs::exists(left)) << "the emptied folder goes";
  EXPECT_TRUE(files_in(scratch.root() / "state" / "pixelquilter" / "spool").empty());

  // A launcher with no spool of its own names them and leaves them.
  fs::create_directories(left);
  std::ofstream(left / "run-000001-CAT.PIC.prn", std::ios::binary) << "handed over\r\n";
  ProcessResult named = run_launcher(scratch, {"--keys", "-", "--printer", "none"}, "q");
  EXPECT_EQ(named.status, 0) << named.errors;
  EXPECT_EQ(named.errors, "pixelquilter: a print run that an earlier start left unprinted is kept in " +
                              (left / "run-000001-CAT.PIC.prn").string() + "\n");
}

// The launcher ended by a signal it can catch hands what was printed over first, and ends with
// 128 and the signal's number. The stand-in prints and then works on without polling, so the
// launcher is still running when the signal comes; the signal is sent once the run is in the
// spool.
TEST(Printing, ALauncherEndedByASignalHandsItsRunsOverFirst) {
  for (int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
    Scratch scratch;
    scratch.install("PQMENU.EXE", path_of("stand_in"));
    const fs::path printouts = scratch.root() / "printouts";
    fs::create_directories(printouts);
    const fs::path spool = scratch.root() / "state" / "pixelquilter" / "spool";
    const fs::path errors = scratch.root() / "errors.txt";
    std::ofstream(scratch.root() / "keys.txt") << "ph";
    pid_t launcher = fork();
    ASSERT_GE(launcher, 0);
    if (launcher == 0) {
      const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      const int nothing = open("/dev/null", O_RDWR);
      dup2(nothing, 0);
      dup2(nothing, 1);
      setenv("XDG_STATE_HOME", (scratch.root() / "state").c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      execl(kLauncher.c_str(), "pixelquilter", "--monitor", "headless", "--dir", scratch.drive().c_str(),
            "--keys", (scratch.root() / "keys.txt").c_str(), "--printer", ("pdf:" + printouts.string()).c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // The moment: the stand-in's line is in the spool.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    auto run_is_spooled = [&] {
      std::error_code ignored;
      for (const auto& session : fs::directory_iterator(spool, ignored)) {
        for (const auto& run : fs::directory_iterator(session.path(), ignored)) {
          if (read_host_file(run.path()) == kStandInLine) return true;
        }
      }
      return false;
    };
    while (!run_is_spooled() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(run_is_spooled()) << "the stand-in printed nothing: " << read_host_file(errors);
    kill(launcher, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
    EXPECT_TRUE(WIFEXITED(status)) << signal_number << ": the signal ended the launcher on the spot";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number) << read_host_file(errors);
    EXPECT_EQ(read_host_file(errors), "pixelquilter: what was printed is in " + (printouts / "printout.pdf").string() + "\n");
    EXPECT_EQ(pages_of(text_of_pdf(printouts / "printout.pdf")),
              (std::vector<std::vector<std::string>>{{"Printed by the stand-in"}}));
  }
}

// Printing through a real CUPS: a scheduler of the test's own with a raw queue and a queue with
// the generic PDF printer's driver, both captured. The stand-in prints a line on "p" and starts
// over on "s".
class PrintQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // CUPS's filters run as the user lp, and reach their programs and files through here.
    fs::permissions(scratch_.root(), fs::perms(0711));
    cups_ = CupsServer::start(scratch_.root() / "cups", &why);
    PQ_REQUIRE_SETUP(cups_, why);
    PQ_REQUIRE_SETUP(cups_->add_capture_queue("capture", &why), why);
    // A4, the narrower paper: the printer's 80 columns must fit on it.
    PQ_REQUIRE_SETUP(cups_->add_pdf_capture_queue("office", "A4", &why), why);
    scratch_.install("PQMENU.EXE", path_of(first_program()));
  }

  virtual std::string first_program() const { return "stand_in"; }

  // The launcher on the keys, reaching this scheduler.
  ProcessResult print(const std::string& keys, std::vector<std::string> arguments,
                      std::vector<std::string> environment = {}) {
    fs::path script = scratch_.root() / "keys.txt";
    std::ofstream(script) << keys;
    arguments.insert(arguments.begin(), {"--keys", script.string()});
    environment.push_back(cups_->server_variable());
    return run_launcher(scratch_, arguments, "", environment);
  }

  std::vector<std::string> jobs(size_t count) const { return cups_->captured_jobs(count, 20s); }

  // A folder of stand-ins for CUPS's commands, put before the real ones on PATH.
  std::string path_with(const std::string& command, const std::string& script) {
    const fs::path bin = scratch_.root() / "fake-bin";
    fs::create_directories(bin);
    std::ofstream(bin / command) << "#!/bin/sh\n" << script << "\n";
    fs::permissions(bin / command, fs::perms(0755));
    return "PATH=" + bin.string() + ":" + std::getenv("PATH");
  }

  Scratch scratch_;
  std::unique_ptr<CupsServer> cups_;
};

TEST_F(PrintQueue, EachPrintRunIsOneJobHandedOverAtARestartAndAtTheEnd) {
  ProcessResult result = print("ppspq", {"--printer", "lp-raw:capture"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(jobs(2), (std::vector<std::string>{kStandInLine + kStandInLine, kStandInLine}));
  EXPECT_NE(result.errors.find("went to the print queue capture as 2 jobs"), std::string::npos)
      << result.errors;
}

// A program still waiting when the script runs out is ended by the launcher; what it printed
// had not been handed over, and goes to the queue all the same.
TEST_F(PrintQueue, AProgramEndedByTheLauncherLosesNothingItPrinted) {
  ProcessResult result = print("p", {"--printer", "lp-raw:capture"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(jobs(1), std::vector<std::string>{kStandInLine});
}

// The default queue is asked for at the first print, and gets the run as text.
TEST_F(PrintQueue, TheDefaultQueueIsTakenWhenThereIsOne) {
  ProcessSpec spec;
  spec.arguments = {"/usr/sbin/lpadmin", "-d", "office"};
  spec.folder = scratch_.root();
  spec.environment = {cups_->server_variable()};
  ASSERT_EQ(run_process(spec).status, 0);
  ProcessResult result = print("pq", {});
  EXPECT_EQ(result.status, 0) << result.errors;
  std::vector<std::string> captured = jobs(1);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("%PDF-"), std::string::npos)
      << "the PDF printer's driver made a PDF of the text, not: " << captured[0].substr(0, 300);
  EXPECT_NE(result.errors.find("went to the print queue office as 1 job"), std::string::npos) << result.errors;
  EXPECT_FALSE(fs::exists(scratch_.root() / "printouts"));
}

// A job the queue refuses when it is printed (here lpstat says the queue is there, and the real
// lp finds it is not) is told and kept.
TEST_F(PrintQueue, ARefusedJobIsReportedAndKept) {
  ProcessResult result = print("pq", {"--printer", "lp:absent"},
                               {path_with("lpstat", "echo \"absent accepting requests since now\"")});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(result.errors.find("the print queue absent refused a print job"), std::string::npos)
      << result.errors;
  const std::string kept_in = "what it held is kept in ";
  size_t at = result.errors.find(kept_in);
  ASSERT_NE(at, std::string::npos) << result.errors;
  std::string kept = result.errors.substr(at + kept_in.size());
  kept = kept.substr(0, kept.find('\n'));
  EXPECT_TRUE(kept.starts_with((scratch_.root() / "state").string())) << kept;
  EXPECT_EQ(read_host_file(kept), kStandInLine);
}

// A print server that takes the question and never answers is named, and the launcher goes on:
// what is printed waits for it.
TEST_F(PrintQueue, AServerThatDoesNotAnswerAtStartIsNamedAndTheLauncherGoesOn) {
  ProcessResult result = print("q", {"--printer", "lp:capture"}, {path_with("lpstat", "exec sleep 60")});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.errors, "pixelquilter: --printer lp:capture: the print server did not answer within 2 "
                           "seconds; what is printed waits for it\n");
}

class MenuPrintQueue : public PrintQueue {
  std::string first_program() const override { return "menu"; }
};

// The menu prints a poster through the real queues: each poster is one job of its own, handed
// over when the menu starts over after it. On the raw queue it is byte for byte what the printer
// is to print; on the PDF printer's queue CUPS lays the text out, and the PDF holds the poster's
// lines in order, 80 columns wide, code page 437 as its characters.
TEST_F(MenuPrintQueue, EachPosterPrintedIsOneJob) {
  const fs::path poster = kCases / "print_poster";
  fs::copy_file(poster / "drive" / "CAT.PIC", scratch_.drive() / "CAT.PIC");
  ProcessResult result = print("2CAT.PIC<Enter>2cat.pic<Enter>4", {"--printer", "lp-raw:capture"});
  EXPECT_EQ(result.status, 0) << result.errors;
  const std::string printed = read_host_file(poster / "expected-files" / "printed.txt");
  EXPECT_EQ(jobs(2), (std::vector<std::string>{printed, printed}));
  EXPECT_NE(result.errors.find("went to the print queue capture as 2 jobs"), std::string::npos)
      << result.errors;
}

TEST_F(MenuPrintQueue, APosterPrintedOnAPdfPrinterComesOutAsItsLines) {
  const fs::path poster = kCases / "print_poster";
  fs::copy_file(poster / "drive" / "CAT.PIC", scratch_.drive() / "CAT.PIC");
  std::ofstream(scratch_.drive() / "TALL.TXT", std::ios::binary) << tall_framed_poster(100);
  ProcessResult result = print("2CAT.PIC<Enter>2TALL.TXT<Enter>4", {"--printer", "lp:office"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(result.errors.find("went to the print queue office as 2 jobs"), std::string::npos)
      << result.errors;
  std::vector<std::string> captured = jobs(2);
  ASSERT_EQ(captured.size(), 2u);
  auto pages_printed = [&](size_t job) {
    const fs::path pdf = scratch_.root() / ("job" + std::to_string(job) + ".pdf");
    std::ofstream(pdf, std::ios::binary) << captured[job];
    return pages_of(text_of_glyph_numbers(text_of_pdf(pdf, 10.5)));
  };
  auto stars_blank = [](std::vector<std::string> lines) {
    for (std::string& line : lines) {
      std::replace(line.begin(), line.end(), '*', ' ');
      line.erase(line.find_last_not_of(' ') + 1);
    }
    return lines;
  };
  EXPECT_EQ(pages_printed(0).size(), 1u);
  const auto tall = pages_printed(1);
  EXPECT_EQ(tall.size(), 2u) << "100 lines fill more than a page";
  EXPECT_EQ(all_lines(tall), stars_blank(framed_lines(100)))
      << "every line in order and in its columns, the frame and the letters as themselves";
}

}  // namespace
}  // namespace pq::test
