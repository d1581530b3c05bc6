// End-to-end: the real launcher runs real suite programs on the headless monitor with a key
// script, and the screen dumps are compared with the expected files kept beside the tests
// (cases/NAME/keys.txt and cases/NAME/expected/). Pictures (.pbm) are kept only for the cases
// with a file cases/NAME/keep-pbm; the others are checked through their text. Setting
// PQ_E2E_UPDATE=1 writes what the run gave into expected/ instead, for a person to read through
// before it is committed.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
  spec.environment = environment_without_display();
  spec.environment.insert(spec.environment.end(), extra_environment.begin(),
                          extra_environment.end());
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

// Without a default print queue (here: no scheduler to ask) LPT1 is LPT1.TXT in the drive
// folder, made only once something is printed, and the launcher says so at the end.
TEST(Launcher, WithoutADefaultQueueWhatIsPrintedGoesToLpt1TxtInTheDrive) {
  Scratch scratch;
  scratch.install("PQMENU.EXE", path_of("stand_in"));
  const std::vector<std::string> no_scheduler = {"CUPS_SERVER=" + (scratch.root() / "none.sock").string()};
  ProcessResult quiet = run_launcher(scratch, {"--keys", "-"}, "q", no_scheduler);
  EXPECT_EQ(quiet.status, 0) << quiet.errors;
  EXPECT_EQ(quiet.errors, "") << "nothing printed, nothing to say";
  EXPECT_FALSE(fs::exists(scratch.drive() / "LPT1.TXT"));

  ProcessResult printed = run_launcher(scratch, {"--keys", "-"}, "pq", no_scheduler);
  EXPECT_EQ(printed.status, 0) << printed.errors;
  EXPECT_EQ(read_host_file(scratch.drive() / "LPT1.TXT"), "Printed by the stand-in\r\n");
  EXPECT_EQ(printed.errors,
            "pixelquilter: what was printed is in " + (scratch.drive() / "LPT1.TXT").string() + "\n");
}

// Printing through a real CUPS: a scheduler of the test's own with a raw queue whose backend
// captures every job. The stand-in prints a line on "p" and starts over on "s".
class PrintQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    cups_ = CupsServer::start(scratch_.root() / "cups", &why);
    PQ_REQUIRE_SETUP(cups_, why);
    PQ_REQUIRE_SETUP(cups_->add_capture_queue("capture", &why), why);
    scratch_.install("PQMENU.EXE", path_of(first_program()));
  }

  virtual std::string first_program() const { return "stand_in"; }

  // The launcher on the keys, reaching this scheduler; its spool in the scratch folder.
  ProcessResult print(const std::string& keys, std::vector<std::string> arguments) {
    fs::path script = scratch_.root() / "keys.txt";
    std::ofstream(script) << keys;
    arguments.insert(arguments.begin(), {"--keys", script.string()});
    return run_launcher(scratch_, arguments, "",
                        {cups_->server_variable(), "TMPDIR=" + scratch_.root().string()});
  }

  std::vector<std::string> jobs(size_t count) const { return cups_->captured_jobs(count, 20s); }

  Scratch scratch_;
  std::unique_ptr<CupsServer> cups_;
};

const std::string kStandInLine = "Printed by the stand-in\r\n";

TEST_F(PrintQueue, EachPrintRunIsOneRawJobHandedOverAtARestartAndAtTheEnd) {
  ProcessResult result = print("ppspq", {"--printer", "lp:capture"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(jobs(2), (std::vector<std::string>{kStandInLine + kStandInLine, kStandInLine}));
  EXPECT_NE(result.errors.find("went to the print queue capture as 2 jobs"), std::string::npos)
      << result.errors;
}

// A program still waiting when the script runs out is ended by the launcher; what it printed
// had not been handed over, and goes to the queue all the same.
TEST_F(PrintQueue, AProgramEndedByTheLauncherLosesNothingItPrinted) {
  ProcessResult result = print("p", {"--printer", "lp:capture"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(jobs(1), std::vector<std::string>{kStandInLine});
}

TEST_F(PrintQueue, TheDefaultQueueIsTakenWhenThereIsOne) {
  std::string why;
  ProcessSpec spec;
  spec.arguments = {"/usr/sbin/lpadmin", "-d", "capture"};
  spec.folder = scratch_.root();
  spec.environment = {cups_->server_variable()};
  ASSERT_EQ(run_process(spec).status, 0);
  ProcessResult result = print("pq", {});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(jobs(1), std::vector<std::string>{kStandInLine});
  EXPECT_NE(result.errors.find("the print queue capture"), std::string::npos) << result.errors;
  EXPECT_FALSE(fs::exists(scratch_.drive() / "LPT1.TXT"));
}

TEST_F(PrintQueue, ARefusedJobIsReportedAndKept) {
  ProcessResult result = print("pq", {"--printer", "lp:absent"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(result.errors.find("the print queue absent refused a print job"), std::string::npos)
      << result.errors;
  const std::string kept_in = "what it held is kept in ";
  size_t at = result.errors.find(kept_in);
  ASSERT_NE(at, std::string::npos) << result.errors;
  std::string kept = result.errors.substr(at + kept_in.size());
  kept = kept.substr(0, kept.find('\n'));
  EXPECT_TRUE(kept.starts_with(scratch_.root().string())) << kept;
  EXPECT_EQ(read_host_file(kept), kStandInLine);
}

class MenuPrintQueue : public PrintQueue {
  std::string first_program() const override { return "menu"; }
};

// The menu prints a poster through the real queue: each poster is one job of its own, handed
// over when the menu starts over after it, byte for byte what the printer is to print.
TEST_F(MenuPrintQueue, EachPosterPrintedIsOneJob) {
  const fs::path poster = kCases / "print_poster";
  fs::copy_file(poster / "drive" / "CAT.PIC", scratch_.drive() / "CAT.PIC");
  ProcessResult result = print("2CAT.PIC<Enter>2cat.pic<Enter>4", {"--printer", "lp:capture"});
  EXPECT_EQ(result.status, 0) << result.errors;
  const std::string printed = read_host_file(poster / "expected-files" / "printed.txt");
  EXPECT_EQ(jobs(2), (std::vector<std::string>{printed, printed}));
  EXPECT_NE(result.errors.find("went to the print queue capture as 2 jobs"), std::string::npos)
      << result.errors;
}

}  // namespace
}  // namespace pq::test
