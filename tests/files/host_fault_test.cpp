// Real host faults under a save: a disk that fills up (a small tmpfs), a read-only file system
// (a tmpfs remounted read-only; root ignores permission bits, so a chmod would prove nothing),
// and a process killed half-way through a save. Each must leave the old poster as it was.
// And a disk with a bad spot under a reader (a FUSE file system of the test's own), which must
// still give every line before the spot.
//
// Mounting needs root. Where it cannot be done the tests are skipped, except under CI=true,
// where a fault that cannot be set up is a failure.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/files/disk_fixture.h"
#include "tests/support/failing_disk.h"
#include "tests/support/require_setup.h"
#include "tests/support/small_disk.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

const std::string kOldPoster = "* *\r\n * \r\n* *\r\n\x1a";

class HostFaults : public DiskFixture {
 protected:
  // A tmpfs of `size` bytes on a folder of the drive, made the current folder (drive C:).
  // Gives the reason when it cannot be mounted.
  std::optional<std::string> mount_small_disk(const std::string& size) {
    std::optional<std::string> why = disk_.mount(drive.path() / "disk", size);
    if (!why) fs::current_path(disk_.path());
    return why;
  }

  std::optional<std::string> make_read_only() { return disk_.make_read_only(); }

  SmallDisk disk_;
};

// Skips the test where the fault cannot be had, or fails it under CI.
#define REQUIRE_FAULT(setup)                        \
  if (std::optional<std::string> why = (setup)) {   \
    PQ_REQUIRE_SETUP(false, *why);                  \
  }

TEST_F(HostFaults, AFullDiskIsDiskFullAndLeavesTheOldPoster) {
  REQUIRE_FAULT(mount_small_disk("64k"));
  write_host_file("CAT.PIC", kOldPoster);
  con.open_file(1, "CAT.PIC", "O");
  const Text row(std::string(250, '*'));
  int error = 0;
  for (int i = 0; i < 2000 && error == 0; ++i) error = error_of([&] { con.write_file(1, row, true); });
  EXPECT_EQ(error, 61);
  // The file is closed and its number free.
  EXPECT_EQ(error_of([&] { con.write_file(1, row, true); }), 52);
  EXPECT_EQ(error_of([&] { con.open_file(1, "CAT.PIC", "I"); }), 0);
  EXPECT_EQ(folder_names("."), std::vector<std::string>{"CAT.PIC"});
  EXPECT_EQ(read_host_file("CAT.PIC"), kOldPoster);

  // A new poster that does not fit replaces nothing: the records written before the disk
  // filled stay under its name, whole records of what was written, with no end mark.
  con.close_files();
  con.open_file(2, "NEW.PIC", "O");
  std::string sent;
  error = 0;
  for (int i = 0; i < 2000 && error == 0; ++i) {
    error = error_of([&] { con.write_file(2, row, true); });
    sent += row.bytes() + "\r\n";
  }
  EXPECT_EQ(error, 61);
  EXPECT_EQ(error_of([&] { con.write_file(2, row, true); }), 52);
  EXPECT_EQ(folder_names("."), (std::vector<std::string>{"CAT.PIC", "NEW.PIC"}));
  const std::string kept = read_host_file("NEW.PIC");
  EXPECT_GT(kept.size(), 0u);
  EXPECT_EQ(kept.size() % 128, 0u);
  EXPECT_EQ(kept, sent.substr(0, kept.size()));
  EXPECT_EQ(read_host_file("CAT.PIC"), kOldPoster);
  // Those records read back as the rows they are.
  con.open_file(2, "NEW.PIC", "I");
  EXPECT_EQ(con.read_file_line(2).bytes(), row.bytes());
}

TEST_F(HostFaults, ADiskFullAtTheCloseIsDiskFullAndLeavesTheOldPoster) {
  REQUIRE_FAULT(mount_small_disk("64k"));
  write_host_file("CAT.PIC", kOldPoster);
  {
    // Every page of the disk taken, by a file that is no 8+3 name.
    std::ofstream filler("filler.data", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), block.size()), filler.flush();
  }
  con.open_file(1, "CAT.PIC", "O");
  con.write_file(1, "* *", true);  // still in the record buffer
  EXPECT_EQ(error_of([&] { con.close_files(); }), 61);
  EXPECT_EQ(error_of([&] { con.write_file(1, "*", true); }), 52);
  EXPECT_EQ(folder_names("."), (std::vector<std::string>{"CAT.PIC", "filler.data"}));
  EXPECT_EQ(read_host_file("CAT.PIC"), kOldPoster);
}

TEST_F(HostFaults, AReadOnlyDiskIsWriteProtectedAndCanStillBeRead) {
  REQUIRE_FAULT(mount_small_disk("1m"));
  write_host_file("CAT.PIC", kOldPoster);
  REQUIRE_FAULT(make_read_only());
  EXPECT_EQ(error_of([&] { con.open_file(1, "CAT.PIC", "O"); }), 70);
  EXPECT_EQ(error_of([&] { con.open_file(1, "NEW.PIC", "O"); }), 70);
  EXPECT_EQ(error_of([&] { con.open_file(1, "CAT.PIC", "A"); }), 70);
  con.open_file(1, "CAT.PIC", "I");
  EXPECT_EQ(lines_of(1), (std::vector<std::string>{"* *", " * ", "* *"}));
  con.list_files("*.*");
  EXPECT_EQ(trimmed_row(1), "CAT     .PIC");
  EXPECT_EQ(read_host_file("CAT.PIC"), kOldPoster);
}

TEST_F(HostFaults, ASaveKilledHalfWayLeavesTheOldPosterAndItsLeftoverIsCleanedUp) {
  write_host_file("CAT.PIC", kOldPoster);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t saver = fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    // Half a poster written, then wait to be killed.
    close(ready[0]);
    con.open_file(1, "CAT.PIC", "O");
    for (int i = 0; i < 20; ++i) con.write_file(1, Text(std::string(100, '*')), true);
    const char done = 1;
    if (write(ready[1], &done, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  char done = 0;
  ASSERT_EQ(read(ready[0], &done, 1), 1);
  close(ready[0]);
  kill(saver, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(saver, &status, 0), saver);
  ASSERT_TRUE(WIFSIGNALED(status));

  // The records it wrote are in a hidden file beside the poster, which is untouched.
  std::vector<std::string> names = folder_names(".");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].rfind(".pqsave-" + std::to_string(saver) + "-", 0), 0u) << names[0];
  EXPECT_GE(fs::file_size(names[0]), 1920u);
  EXPECT_EQ(read_host_file("CAT.PIC"), kOldPoster);

  // The next look at the disk neither shows the leftover nor keeps it.
  con.list_files("*.*");
  EXPECT_EQ(trimmed_row(1), "CAT     .PIC");
  EXPECT_EQ(folder_names("."), std::vector<std::string>{"CAT.PIC"});
  con.open_file(1, "CAT.PIC", "I");
  EXPECT_EQ(lines_of(1), (std::vector<std::string>{"* *", " * ", "* *"}));
}

// Once a save is renamed into place the poster is saved: a folder that then cannot be synced
// fails nothing, for a poster replaced or a new one.
TEST_F(HostFaults, AFolderThatCannotBeSyncedAfterASaveFailsNoSave) {
  FailingDisk disk;
  REQUIRE_FAULT(disk.mount(drive.path() / "disk", {{"CAT.PIC", kOldPoster, std::nullopt}},
                           DiskFaults{.writable = true, .folder_sync_fails = true}));
  setenv("PIXELQUILTER_DRIVE_D", disk.path().c_str(), 1);
  for (const char* name : {"D:CAT.PIC", "D:NEW.PIC"}) {
    SCOPED_TRACE(name);
    const int syncs = disk.folder_syncs();
    con.open_file(1, name, "O");
    con.write_file(1, "* *", true);
    EXPECT_EQ(error_of([&] { con.close_files(); }), 0);
    EXPECT_GT(disk.folder_syncs(), syncs);
    con.open_file(1, name, "I");
    EXPECT_EQ(lines_of(1), std::vector<std::string>{"* *"});
    con.close_files();
  }
  EXPECT_EQ(folder_names(disk.path()), (std::vector<std::string>{"CAT.PIC", "NEW.PIC"}));
  unsetenv("PIXELQUILTER_DRIVE_D");
}

struct BadSpotCase {
  const char* what;
  size_t line_length;  // characters, each line ended by CR LF
  size_t lines;
  size_t fails_from;   // the first byte that cannot be read
  size_t lines_read;   // the lines delivered before the failure
  int error;           // of the call that reaches the spot; 0 when none does
};

// Records are read many at a time, but a failing read gives every record before the one that
// cannot be read, and the error comes from the call that needs that record (the end test too,
// which looks at the next byte); until then nothing fails. The file stays open, failing again,
// and never looks ended.
TEST_F(HostFaults, ABadSpotFailsOnlyTheCallThatReachesItsRecord) {
  const BadSpotCase cases[] = {
      {"in the first record", 20, 40, 100, 0, 72},
      {"in the sixth record", 20, 40, 640, 29, 72},
      {"in the middle of the sixth record", 20, 40, 700, 29, 72},
      {"where a line ends with its record", 126, 10, 640, 5, 72},
      {"in a later batch of records", 20, 300, 5000, 226, 72},
      // The text ends at its mark in the second record: the third is never read.
      {"behind the end mark", 20, 10, 256, 10, 0},
  };
  std::vector<FailingDisk::File> files;
  for (const BadSpotCase& c : cases) {
    std::string bytes;
    for (size_t i = 0; i < c.lines; ++i) bytes += std::string(c.line_length, '*') + "\r\n";
    bytes.resize(std::max(bytes.size(), c.fails_from) + kRecordSize, '\x1a');
    files.push_back({"BAD" + std::to_string(files.size()) + ".PIC", bytes, c.fails_from});
  }
  FailingDisk disk;
  REQUIRE_FAULT(disk.mount(drive.path() / "bad", files));
  setenv("PIXELQUILTER_DRIVE_D", disk.path().c_str(), 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const BadSpotCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const Text name("D:" + files[i].name);
    if (c.fails_from < kRecordSize) {
      // The first record is read when the file is opened.
      EXPECT_EQ(error_of([&] { con.open_file(1, name, "I"); }), c.error);
      EXPECT_EQ(error_of([&] { con.read_file_line(1); }), 52);
      continue;
    }
    con.open_file(1, name, "I");
    size_t read = 0;
    int error = 0;
    for (bool ended = false; error == 0 && !ended;) {
      error = error_of([&] { ended = con.at_end_of_file(1); });
      if (error != 0 || ended) break;
      error = error_of([&] { EXPECT_EQ(con.read_file_line(1).bytes(), std::string(c.line_length, '*')); });
      if (error == 0) ++read;
    }
    EXPECT_EQ(read, c.lines_read);
    EXPECT_EQ(error, c.error);
    if (c.error != 0) {
      EXPECT_EQ(error_of([&] { con.read_file_line(1); }), c.error);
      EXPECT_EQ(error_of([&] { con.at_end_of_file(1); }), c.error);
    }
    con.close_files();
  }
  unsetenv("PIXELQUILTER_DRIVE_D");
}

}  // namespace
}  // namespace pq::test
