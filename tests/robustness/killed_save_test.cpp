// A save struck down half-way for real: the editor killed with SIGKILL, and its launcher killed,
// which takes the editor with it. The poster under the saved name is the old one or the whole
// new one, never a part; the records written stay in a hidden file that no program sees and
// that the next save removes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/robustness/editor_fixture.h"
#include "tests/support/save_watch.h"
#include "tests/support/temp_folder.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kOldPoster = "* *\r\n * \r\n* *\r\n\x1a";

// The launcher headless on PQEDIT in `drive`, typing `keys`; its id. It dies with the test.
pid_t start_editor(const fs::path& drive, const std::string& keys) {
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
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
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
    // A poster large enough that its save takes a good while: 2000 lines of 255 blocks, each
    // with an empty line behind it, so the save writes 4001 rows.
    std::string big;
    for (int i = 0; i < 2000; ++i) big += std::string(255, '*') + "\r\n\r\n";
    std::ofstream(drive_ / "BIG.PIC", std::ios::binary) << big << '\x1a';
  }

  // One save of BIG.PIC's picture over CAT.PIC, struck as soon as its hidden file is made.
  // Whether it was struck before it was finished.
  bool strike_a_save() {
    std::ofstream(drive_ / "CAT.PIC", std::ios::binary | std::ios::trunc) << kOldPoster;
    SaveWatch watch(drive_);
    EXPECT_TRUE(watch.watching());
    const pid_t launcher = start_editor(drive_, "LBIG.PIC<Enter>SCAT.PIC<Enter>");
    const std::optional<std::string> hidden = watch.wait_for_save(30s);
    EXPECT_TRUE(hidden) << "no save began";
    const pid_t editor = hidden ? saving_process_of(*hidden) : 0;
    kill(GetParam().victim == Victim::editor ? editor : launcher, SIGKILL);
    waitpid(launcher, nullptr, 0);
    EXPECT_TRUE(editor == 0 || ended_within(editor, 10s)) << "the editor outlived its launcher";

    const std::string poster = read_host_file(drive_ / "CAT.PIC");
    EXPECT_TRUE(poster == kOldPoster || is_whole_save(poster)) << poster.size() << " bytes";
    return poster == kOldPoster && !save_leftovers(drive_).empty();
  }

  CurrentTempFolder scratch_;
  fs::path drive_ = scratch_.path() / "drive";
};

TEST_P(KilledDuringASave, LeavesTheOldPosterAndTheNextSaveClearsWhatItWrote) {
  // The save takes far longer than a kill needs to land, but a busy machine may let it finish
  // first now and then: that is no failure, and the next try strikes it in the middle.
  bool struck_half_way = false;
  for (int attempt = 0; attempt < 10 && !struck_half_way && !HasFailure(); ++attempt) {
    struck_half_way = strike_a_save();
  }
  ASSERT_TRUE(struck_half_way) << "no save was struck half-way in ten tries";
  EXPECT_EQ(read_host_file(drive_ / "CAT.PIC"), kOldPoster);

  const pid_t launcher = start_editor(drive_, "SNEW.PIC<Enter>");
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
