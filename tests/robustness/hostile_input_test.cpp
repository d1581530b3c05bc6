// Hostile input through the real launcher: a line of a gigabyte, key scripts of a million keys,
// a type-ahead group of a million. No crash, no hang, memory bounded, and the launcher's own
// documented ends: a script played out is 0, a run past its timeout is 124 with the place in
// the script where it stopped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/temp_folder.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

// What every process the test started and waited for took at most, in megabytes.
long largest_child_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss / 1024;
}

// Under AddressSanitizer a process takes far more than it uses; a reader that kept a gigabyte
// line would still go far beyond this.
constexpr long kMemoryBoundMegabytes = 400;

class HostileInput : public testing::Test {
 protected:
  HostileInput() {
    fs::create_directory(drive_);
    fs::create_symlink(PQ_EDITOR_EXE, drive_ / "PQEDIT.EXE");
  }

  ProcessResult run_editor(const std::string& keys, int timeout_seconds,
                           const std::vector<std::string>& more_environment = {}) {
    std::ofstream(scratch_.path() / "keys.txt", std::ios::binary) << keys;
    ProcessSpec spec;
    spec.arguments = {PQ_LAUNCHER, "--monitor", "headless", "--keys", (scratch_.path() / "keys.txt").string(),
                      "--dump", (scratch_.path() / "dumps").string(), "--dir", drive_.string(),
                      "--timeout", std::to_string(timeout_seconds), "PQEDIT.EXE"};
    spec.folder = scratch_.path();
    spec.environment = environment_without_display();
    spec.environment.insert(spec.environment.end(), more_environment.begin(), more_environment.end());
    spec.guard = std::chrono::seconds(timeout_seconds + 60);
    return run_process(spec);
  }

  std::string dump(const std::string& name) const { return read_host_file(scratch_.path() / "dumps" / name); }

  CurrentTempFolder scratch_;
  fs::path drive_ = scratch_.path() / "drive";
};

// Eight terabytes of bytes 0 between two stars, a sparse file that takes no room: the reader
// goes through it a record at a time and keeps at most 255 characters of a line. A gigabyte
// was read through within the run's two seconds on a quiet machine; this many bytes take hours
// at the speed of memory, so the timeout always lands while the line is being read.
TEST_F(HostileInput, ALineOfTerabytesIsReadInBoundedMemoryUntilTheTimeout) {
  {
    const int fd = open((drive_ / "HUGE.PIC").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "*", 1), 1);
    ASSERT_EQ(pwrite(fd, "*\r\n", 3, off_t{1} << 43), 3) << "a file system without sparse files this large";
    close(fd);
  }
  const ProcessResult result = run_editor("LHUGE.PIC<Enter>", 2);
  EXPECT_FALSE(result.hung);
  EXPECT_EQ(result.status, 124) << result.errors;
  EXPECT_NE(result.errors.find("timed out"), std::string::npos) << result.errors;
  EXPECT_LT(largest_child_megabytes(), kMemoryBoundMegabytes);
}

// A million keys, one per wait, at the editor's key loop, which drops an "x": the run is cut by
// its timeout somewhere in the script, having typed many keys by then.
TEST_F(HostileInput, AMillionKeysArePlayedOneAWaitUntilTheTimeout) {
  const ProcessResult result = run_editor(std::string(1'000'000, 'x'), 2);
  EXPECT_FALSE(result.hung);
  EXPECT_EQ(result.status, 124) << result.errors;
  const size_t place = result.errors.find("before line 1:");
  ASSERT_NE(place, std::string::npos) << result.errors;
  EXPECT_GT(std::stol(result.errors.substr(place + 14)), 1000) << result.errors;
  EXPECT_LT(largest_child_megabytes(), kMemoryBoundMegabytes);
}

// A type-ahead group of a million moves to the right: the ring takes fifteen and refuses the
// rest, each with the buffer's own beep, which is no code-7 beep; the editor paints fifteen
// blocks and waits.
TEST_F(HostileInput, ATypeAheadGroupOfAMillionKeysFillsTheRingAndTheRestIsRefused) {
  const ProcessResult result = run_editor("<ahead>" + std::string(1'000'000, '6') + "</ahead><dump moved>", 60);
  EXPECT_FALSE(result.hung);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(dump("moved.info").find("beeps=0"), std::string::npos) << dump("moved.info");
  // The picture's first row: block 0 never painted, blocks 1 to 15, and nothing after them.
  std::istringstream pbm(dump("moved.pbm"));
  std::string magic, size, first_row;
  std::getline(pbm, magic);
  std::getline(pbm, size);
  std::getline(pbm, first_row);
  EXPECT_EQ(first_row.substr(0, 20), "01111111111111110000");
  EXPECT_LT(largest_child_megabytes(), kMemoryBoundMegabytes);
}

// A descriptor in the launcher's own environment that names something else: the launcher makes
// its machine and hands the programs that one.
TEST_F(HostileInput, AForeignMachineDescriptorGivenToTheLauncherIsReplacedByItsOwn) {
  const ProcessResult result =
      run_editor("SNEW.PIC<Enter>", 30, {"PIXELQUILTER_MACHINE_FD=0", "PIXELQUILTER_STARTED_OVER=1"});
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(read_host_file(drive_ / "NEW.PIC"), std::string(" \r\n") + std::string(125, '\x1a'));
}

}  // namespace
}  // namespace pq::test
