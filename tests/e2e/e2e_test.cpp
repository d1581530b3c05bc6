// End-to-end: the real launcher runs real suite programs on the headless monitor with a key
// script, and the screen dumps are compared with the expected files kept beside the tests
// (cases/NAME/keys.txt and cases/NAME/expected/). Pictures (.pbm) are kept only for the cases
// with a file cases/NAME/keep-pbm; the others are checked through their text. Setting
// PQ_E2E_UPDATE=1 writes what the run gave into expected/ instead, for a person to read through
// before it is committed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/process_run.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kLauncher = PQ_LAUNCHER;
const fs::path kCases = PQ_E2E_CASES;

// The executables a drive folder can hold, by what they are.
enum class Executable { menu, stand_in };

fs::path path_of(Executable executable) {
  return executable == Executable::menu ? fs::path(PQ_MENU_EXE) : fs::path(PQ_STAND_IN_EXE);
}

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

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
    char pattern[] = "/tmp/pq-e2e-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(drive());
  }
  ~Scratch() { fs::remove_all(root_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path root() const { return root_; }
  fs::path drive() const { return root_ / "drive"; }
  fs::path dumps() const { return root_ / "dumps"; }

  void install(const std::string& name, Executable executable) const {
    fs::create_symlink(path_of(executable), drive() / name);
  }

 private:
  fs::path root_;
};

ProcessResult run_launcher(const Scratch& scratch, std::vector<std::string> arguments,
                           const std::string& input = "") {
  ProcessSpec spec;
  spec.arguments = {kLauncher.string(), "--monitor", "headless", "--dir", scratch.drive().string(),
                    "--dump", scratch.dumps().string()};
  spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
  spec.folder = scratch.root();
  spec.environment = environment_without_display();
  spec.input = input;
  return run_process(spec);
}

struct DriveEntry {
  const char* name;
  Executable executable;
};

struct ScriptCase {
  const char* name;  // the folder under cases/
  std::vector<DriveEntry> drive;
  std::vector<std::string> arguments;  // after the script; a PROGRAM among them
  int status;
  const char* errors_part;  // what standard error must hold; "" for nothing at all
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class Scripted : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripted, DumpsAreTheExpectedOnes) {
  const ScriptCase& c = GetParam();
  Scratch scratch;
  for (const DriveEntry& entry : c.drive) scratch.install(entry.name, entry.executable);
  fs::path folder = kCases / c.name;
  std::vector<std::string> arguments = {"--keys", (folder / "keys.txt").string()};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

  ProcessResult result = run_launcher(scratch, arguments);
  ASSERT_FALSE(result.hung) << "the launcher did not end";
  EXPECT_EQ(result.status, c.status) << result.errors;
  if (*c.errors_part) {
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
    GTEST_SKIP() << "wrote " << expected << "; read it through before committing it";
  }

  // Every expected file must match, and no dump may be missing or extra. Pictures are kept only
  // where a case asks for them; the others are checked through their text.
  std::set<std::string> actual_files = files_in(scratch.dumps());
  std::set<std::string> expected_files = files_in(expected);
  for (const std::string& name : expected_files) {
    ASSERT_TRUE(actual_files.count(name)) << name << " was not written";
    std::string want = read_whole(expected / name);
    std::string got = read_whole(scratch.dumps() / name);
    EXPECT_EQ(want, got) << name << " differs at " << first_difference(want, got);
  }
  for (const std::string& name : actual_files) {
    bool picture = name.ends_with(".pbm");
    std::string stem = name.substr(0, name.rfind('.'));
    bool known = expected_files.count(name) || (picture && expected_files.count(stem + ".txt"));
    EXPECT_TRUE(known) << name << " was written but is not expected";
  }
}

const std::vector<DriveEntry> kMenuOnly = {{"PQMENU.EXE", Executable::menu}};
const std::vector<DriveEntry> kMenuAndStandIn = {{"PQMENU.EXE", Executable::menu},
                                                 {"PQSHOW.EXE", Executable::stand_in}};
const std::vector<DriveEntry> kStandInOnly = {{"PQSHOW.EXE", Executable::stand_in}};

INSTANTIATE_TEST_SUITE_P(
    Launcher, Scripted,
    ::testing::Values(
        // The menu's screen; keys it does not take change nothing; "4" ends to DOS on the
        // cleared text screen it started from.
        ScriptCase{"menu_screen", kMenuOnly, {}, 0, ""},
        // "1" starts PQSHOW.EXE (the stand-in) through start_program: the keys typed ahead
        // with the "1" are still in the buffer for it, its beep counts on the same speaker,
        // and "m" brings the menu back on the same screen.
        ScriptCase{"start_keeps_machine", kMenuAndStandIn, {}, 0, ""},
        // PQSHOW.EXE is missing: the start fails in the menu, which ends with the message.
        ScriptCase{"failed_start", kMenuOnly, {}, 1, ""},
        // The stand-in as first program, named in lower case without extension; mode 1 dumps
        // its picture, and its own end ends the launcher with 0.
        ScriptCase{"mode_1_dump", kStandInOnly, {"pqshow"}, 0, ""},
        // A program that stops polling runs into the timeout, which still dumps its screen.
        ScriptCase{"timeout", kStandInOnly, {"--timeout", "1", "PQSHOW.EXE"}, 124,
                   "timed out"},
        // Keys left in the script when the programs end are named on standard error.
        ScriptCase{"chain_ends_first", kStandInOnly, {"PQSHOW.EXE"}, 0,
                   "the programs ended before line 2:1 of the key script"}));

TEST(Launcher, AScriptErrorIsNamedAndNothingRuns) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", Executable::menu);
  fs::path keys = scratch.root() / "bad.txt";
  std::ofstream(keys) << "12\n3 <Foo>\n";
  ProcessResult result = run_launcher(scratch, {"--keys", keys.string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors, "pixelquilter: " + keys.string() + ":2:3: unknown token <Foo>\n");
  EXPECT_TRUE(files_in(scratch.dumps()).empty()) << "no dump, since nothing ran";
}

TEST(Launcher, AScriptComesFromStandardInput) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", Executable::menu);
  ProcessResult result = run_launcher(scratch, {"--keys", "-"}, "<dump menu>");
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(read_whole(scratch.dumps() / "menu.txt"),
            read_whole(kCases / "menu_screen" / "expected" / "menu.txt"));

  ProcessResult broken = run_launcher(scratch, {"--keys", "-"}, "\n\n<ahead>");
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.errors,
            "pixelquilter: <stdin>:3:1: <ahead> is not closed by </ahead>\n");
}

TEST(Launcher, AMissingFirstProgramIsAnError) {
  Scratch scratch;
  ProcessResult result = run_launcher(scratch, {});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.errors.find("PQMENU.EXE: File not found"), std::string::npos)
      << result.errors;
  ProcessResult bad_name = run_launcher(scratch, {"*.EXE"});
  EXPECT_EQ(bad_name.status, 2);
  EXPECT_NE(bad_name.errors.find("no DOS program name"), std::string::npos) << bad_name.errors;
}

// A program started straight from a shell puts itself under the launcher beside it, with the
// folder it was started in as the drive; so does one whose inherited descriptor names no
// machine. Without that it would poll a keyboard nobody feeds, on a private machine, and never
// end; under the headless monitor with no script it ends at its first wait.
TEST(Launcher, AProgramStartedDirectlyRunsUnderTheLauncher) {
  Scratch scratch;
  fs::path bin = scratch.root() / "bin";
  fs::create_directories(bin);
  // Copies, since a program finds the launcher beside its own file, links resolved.
  fs::copy_file(kLauncher, bin / "pixelquilter");
  fs::copy_file(path_of(Executable::stand_in), bin / "PQSHOW.EXE");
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
    EXPECT_EQ(result.status, 0) << result.errors;
  }
}

}  // namespace
}  // namespace pq::test
