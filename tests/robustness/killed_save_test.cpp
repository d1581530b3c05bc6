// A save struck down half-way for real: the editor killed with SIGKILL, and its launcher killed,
// which takes the editor with it. The editor is held at the start of its save (SaveHold) until
// the kill lands, so the kill is inside the save every time. The poster under the saved name is
// the old one, never a part; what was written stays in a hidden file that no program sees and
// that the next save removes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/robustness/editor_fixture.h"
#include "tests/support/require_setup.h"
#include "tests/support/save_hold.h"
#include "tests/support/temp_folder.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kOldPoster = "* *\r\n * \r\n* *\r\n\x1a";

// The launcher headless on PQEDIT in `drive`, typing `keys` after the dump "start", whose text
// goes into a FIFO: the launcher waits there, before any key goes in, until the test opens it.
// Its standard error goes to `errors`. It dies with the test.
pid_t start_editor(const fs::path& drive, const std::string& keys, const fs::path& errors) {
  const fs::path script = drive.parent_path() / (drive.filename().string() + ".keys");
  std::ofstream(script) << keys;
  std::vector<std::string> arguments{PQ_LAUNCHER, "--monitor", "headless", "--keys", script.string(),
                                     "--dump", (drive.parent_path() / "dumps").string(), "--dir",
                                     drive.string(), "--timeout", "60", "PQEDIT.EXE"};
  const pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "w", stdout) || !freopen(errors.c_str(), "w", stderr)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// The launcher's program chain: its child with a machine in its environment; 0 while there is
// none.
pid_t chain_of(pid_t launcher) {
  std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) + "/children");
  for (pid_t child = 0; children >> child;) {
    std::ifstream environment("/proc/" + std::to_string(child) + "/environ");
    for (std::string variable; std::getline(environment, variable, '\0');) {
      if (variable.starts_with("PIXELQUILTER_MACHINE_FD=")) return child;
    }
  }
  return 0;
}

// Whether the editor ended in time. The test is the subreaper of its processes, so an editor
// whose launcher was killed is its child then and can be waited for.
bool ended_within(pid_t pid, std::chrono::milliseconds longest) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  for (;;) {
    const pid_t ended = waitpid(pid, nullptr, WNOHANG);
    if (ended == pid || (ended < 0 && errno == ECHILD && kill(pid, 0) != 0)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
}

enum class Victim { editor, launcher };

struct KilledSave {
  const char* name;
  Victim victim;
};

void PrintTo(const KilledSave& value, std::ostream* out) { *out << '"' << value.name << '"'; }

class KilledDuringASave : public testing::TestWithParam<KilledSave> {
 protected:
  KilledDuringASave() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    fs::create_directory(drive_);
    fs::create_symlink(PQ_EDITOR_EXE, drive_ / "PQEDIT.EXE");
    std::ofstream(drive_ / "BIG.PIC", std::ios::binary) << stars_poster(20, 255);
  }

  ~KilledDuringASave() override {
    if (HasFailure()) std::fprintf(stderr, "--- the launcher's standard error ---\n%s--- end ---\n", read_host_file(errors_).c_str());
  }

  // One save of BIG.PIC's picture over CAT.PIC, held right after its hidden file was made and
  // struck there: the editor killed with SIGKILL, or its launcher, which takes the editor along.
  void strike_a_save() {
    std::ofstream(drive_ / "CAT.PIC", std::ios::binary | std::ios::trunc) << kOldPoster;
    const fs::path dumps = scratch_.path() / "dumps";
    fs::create_directories(dumps);
    ASSERT_EQ(mkfifo((dumps / "start.txt").c_str(), 0644), 0);
    const pid_t launcher = start_editor(drive_, "<dump start>LBIG.PIC<Enter>SCAT.PIC<Enter>", errors_);
    pid_t editor = 0;
    for (auto until = std::chrono::steady_clock::now() + 30s; (editor = chain_of(launcher)) == 0;) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the launcher started no editor";
      std::this_thread::sleep_for(1ms);
    }
    SaveHold hold(editor);
    PQ_REQUIRE_SETUP(hold.holding(), "the editor cannot be traced (ptrace refused)");
    // Now the launcher may write its first dump and put the keys in.
    const int start_dump = open((dumps / "start.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(start_dump, 0);
    ASSERT_TRUE(hold.stop_at_the_next_save(30s)) << "no save began";
    if (GetParam().victim == Victim::editor) {
      kill(editor, SIGKILL);
      EXPECT_TRUE(hold.wait_for_end(10s)) << "the struck editor did not end";
      waitpid(launcher, nullptr, 0);
    } else {
      kill(launcher, SIGKILL);
      waitpid(launcher, nullptr, 0);  // gone: its death's signal to the editor is pending
      EXPECT_TRUE(hold.wait_for_end(10s)) << "the editor outlived its launcher";
    }
    close(start_dump);
    EXPECT_TRUE(ended_within(editor, 10s)) << "the editor outlived its launcher";
    fs::remove_all(dumps);
  }

  CurrentTempFolder scratch_;
  fs::path drive_ = scratch_.path() / "drive";
  fs::path errors_ = scratch_.path() / "errors.txt";
};

TEST_P(KilledDuringASave, LeavesTheOldPosterAndTheNextSaveClearsWhatItWrote) {
  strike_a_save();
  if (IsSkipped()) return;
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(read_host_file(drive_ / "CAT.PIC"), kOldPoster);
  EXPECT_EQ(save_leftovers(drive_).size(), 1u) << "the struck save's hidden file stays";

  const pid_t launcher = start_editor(drive_, "SNEW.PIC<Enter>", errors_);
  int status = 0;
  waitpid(launcher, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(save_leftovers(drive_).empty());
  EXPECT_EQ(read_host_file(drive_ / "CAT.PIC"), kOldPoster);
  EXPECT_EQ(read_host_file(drive_ / "NEW.PIC"), std::string(" \r\n\x1a") + std::string(124, '\x1a'));
}

INSTANTIATE_TEST_SUITE_P(Editor, KilledDuringASave,
                         testing::Values(KilledSave{"TheEditorKilled", Victim::editor},
                                         KilledSave{"ItsLauncherKilled", Victim::launcher}),
                         [](const testing::TestParamInfo<KilledSave>& save) { return std::string(save.param.name); });

}  // namespace
}  // namespace pq::test
