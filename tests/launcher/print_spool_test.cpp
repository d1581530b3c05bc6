// The print spool's session folders: a live launcher's runs are its own, a gone launcher's are
// taken over by the next one, and a launcher with no spool of its own names them.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/print_spool.h"
#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

class PrintSpoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_STATE_HOME", (folder_.path() / "state").c_str(), 1);
    const char* tmp = std::getenv("TMPDIR");
    if (tmp) old_tmp_ = tmp;
    setenv("TMPDIR", folder_.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    if (old_tmp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", old_tmp_.c_str(), 1);
    }
  }

  std::unique_ptr<PrintSpool> make() {
    std::string error;
    std::unique_ptr<PrintSpool> spool = PrintSpool::make(&error);
    EXPECT_TRUE(spool) << error;
    return spool;
  }

  test::CurrentTempFolder folder_;
  std::string old_tmp_;
};

TEST_F(PrintSpoolTest, ALiveLaunchersRunsAreItsOwnAndAGoneOnesAreTakenOver) {
  std::unique_ptr<PrintSpool> first = make();
  EXPECT_EQ(first->folder().parent_path(), folder_.path() / "state" / "pixelquilter" / "spool");
  std::ofstream(first->folder() / spool_run_name(1, "CAT.PIC", true)) << "cat\r\n";
  std::ofstream(first->folder() / spool_run_name(2, "", false)) << "half\r\n";

  std::unique_ptr<PrintSpool> second = make();
  uint32_t runs_begun = 0;
  EXPECT_EQ(second->take_over_left_runs(&runs_begun), 0) << "the first launcher still runs";
  EXPECT_TRUE(runs_left_by_gone_launchers().empty());

  const fs::path gone = first->folder();
  first.reset();  // the launcher is gone: its lock with it
  EXPECT_EQ(runs_left_by_gone_launchers(),
            (std::vector<fs::path>{gone / "run-000001-CAT.PIC.prn", gone / "run-000002.part"}));
  runs_begun = 5;
  EXPECT_EQ(second->take_over_left_runs(&runs_begun), 2);
  EXPECT_EQ(runs_begun, 7u);
  std::vector<SpoolRun> runs = runs_in(second->folder(), false);
  ASSERT_EQ(runs.size(), 2u) << "both are handed over, the unfinished one too";
  EXPECT_EQ(runs[0].path.filename(), "run-000006-CAT.PIC.prn");
  EXPECT_EQ(runs[1].path.filename(), "run-000007.prn");
  EXPECT_FALSE(fs::exists(gone)) << "the emptied folder goes";
}

// A link where the spool folder goes is not followed: the spool is then the user's own folder
// under TMPDIR.
TEST_F(PrintSpoolTest, AFolderThatIsALinkIsNotTheSpool) {
  fs::create_directories(folder_.path() / "elsewhere");
  fs::create_directories(folder_.path() / "state" / "pixelquilter");
  fs::create_directory_symlink(folder_.path() / "elsewhere", folder_.path() / "state" / "pixelquilter" / "spool");
  std::unique_ptr<PrintSpool> spool = make();
  ASSERT_TRUE(spool);
  EXPECT_EQ(spool->folder().parent_path(), folder_.path() / ("pixelquilter-spool-" + std::to_string(getuid())));
  EXPECT_TRUE(fs::is_empty(folder_.path() / "elsewhere"));
}

}  // namespace
}  // namespace pq
