// What the real command writes to, whatever the target names: a regular file replaced whole, a
// link's file replaced with its mode kept, a device, a FIFO and standard output written
// straight through and left what they are, a folder refused; as this user and, when the tests
// run as root, as a user whom permissions stop too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/convert/made_pictures.h"
#include "tests/support/process_run.h"
#include "tests/support/require_setup.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// Everything a FIFO is given while the command runs. The test holds the FIFO open for reading
// and writing, so the command's open never waits for a reader, and the reader never sees an end;
// it stops when told, after the command has ended, once the FIFO is empty.
class FifoReader {
 public:
  // O_NONBLOCK lets drain() end with a failed read once the FIFO is empty, instead of waiting for
  // more. O_CLOEXEC keeps the descriptor out of the command the test starts.
  explicit FifoReader(const fs::path& fifo) {
    fd_ = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
    // Started last, because the thread uses both the FIFO and the stop pipe at once.
    thread_ = std::thread([this] { read_until_stopped(); });
  }
  ~FifoReader() {
    // The thread has to be joined before the descriptors it polls are closed, and destroying a
    // joinable std::thread would end the process. A test that already called bytes() has nothing
    // left to join.
    if (thread_.joinable()) bytes();
    close(fd_);
    close(stop_[0]);
    close(stop_[1]);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // Call once the command has ended.
  const std::string& bytes() {
    // The first call sends the stop byte and joins; later calls just return the same string. The
    // join is also what lets bytes_ be read without a lock, since the thread was its only writer.
    if (thread_.joinable()) {
      const char stop = 's';
      EXPECT_EQ(write(stop_[1], &stop, 1), 1);
      thread_.join();
    }
    return bytes_;
  }

 private:
  void drain() {
    char buffer[4096];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) bytes_.append(buffer, static_cast<size_t>(got));
  }
  // Waits without a timeout on the FIFO and the stop pipe together, and tries again when poll
  // fails, as it does when a signal interrupts it. The stop byte is sent after the command has
  // ended, so by the time it is seen all that the command wrote is already in the FIFO and
  // draining until empty loses nothing.
  void read_until_stopped() {
    for (;;) {
      pollfd ready[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(ready, 2, -1) < 0) continue;
      drain();
      if (ready[1].revents != 0) {
        drain();
        return;
      }
    }
  }

  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::string bytes_;
};

struct FileKind {
  bool exists = false;
  mode_t type = 0;
  mode_t permissions = 0;
  // The device number the node itself stands for, taken from st_rdev, not the disk the node lies
  // on.
  dev_t device = 0;
};

// Uses lstat, so a link is reported as a link and not as the file it names. A path that cannot be
// looked up gives the default values.
FileKind kind_of(const fs::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return {};
  // The mode word is split in two: S_IFMT keeps the type bits, 07777 the permissions with the
  // set-user, set-group and sticky bits.
  return {true, status.st_mode & S_IFMT, status.st_mode & 07777, status.st_rdev};
}

// The parameter says which user the command runs as. SetUp makes one picture and lets the command
// convert it both ways into plain new files; the tests then compare what reaches other kinds of
// target with those bytes.
class ConvertTarget : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "as a user whom permissions stop") {
      user_ = test::user_stopped_by_permissions();
      if (!user_) GTEST_SKIP() << "the tests run as a user whom permissions stop already";
    }
    folder_ = fs::temp_directory_path() / ("pq_convert_target_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The command may run as another user than the one who made the folder, and must still be able
    // to create files in it.
    fs::permissions(folder_, fs::perms::all);
    std::vector<unsigned char> values(40 * 30);
    // The cast keeps the low 8 bits, so the greys climb by 7 and wrap: pixel 36 is 252, pixel 37
    // is 259 - 256 = 3.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(test::write_grey_png(folder_ / "picture.png", 40, 30, values));
    // The order matters: to-png reads the POSTER.PIC that to-poster has just written.
    ASSERT_EQ(run({"to-poster", "picture.png", "POSTER.PIC"}).status, 0);
    ASSERT_EQ(run({"to-png", "POSTER.PIC", "blocks.png"}).status, 0);
    made_["to-poster"] = test::read_host_file(folder_ / "POSTER.PIC");
    made_["to-png"] = test::read_host_file(folder_ / "blocks.png");
    fs::permissions(folder_ / "POSTER.PIC", fs::perms::all);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The command starts in folder_, so tests can pass bare names and expect the same bare names in
  // its messages. With user_ empty no other user is asked for.
  test::ProcessResult run(std::vector<std::string> arguments, const std::string& input = "") {
    test::ProcessSpec spec;
    spec.arguments = {PQ_CONVERT};
    spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
    spec.folder = folder_;
    spec.input = input;
    spec.user = user_;
    return test::run_process(spec);
  }

  // The picture each action reads, and what the action made of it.
  std::string source(const std::string& action) const { return action == "to-poster" ? "picture.png" : "POSTER.PIC"; }

  fs::path folder_;
  std::optional<test::HostUser> user_;
  // Keyed by action: the bytes a right conversion has to deliver, whatever the target.
  std::map<std::string, std::string> made_;
};

TEST_P(ConvertTarget, ARegularFileIsReplacedAndALinksFileWithItsMode) {
  for (const std::string action : {"to-poster", "to-png"}) {
    SCOPED_TRACE(action);
    // A file there before, one that is not, and a link to a file of another folder.
    test::put_file(folder_ / "OLD.PIC", "old");
    // A mode that the usual umasks do not produce: 022 would give a new file 0644. A replacement
    // that forgot the old mode would show up below.
    fs::permissions(folder_ / "OLD.PIC", fs::perms(0646));
    fs::create_directories(folder_ / "elsewhere");
    fs::permissions(folder_ / "elsewhere", fs::perms::all);
    test::put_file(folder_ / "elsewhere" / "named", "old");
    fs::permissions(folder_ / "elsewhere" / "named", fs::perms(0664));
    // The second action finds the link and NEW.PIC left by the first. create_symlink fails on a
    // name that exists, and NEW.PIC has to be absent again to count as new.
    fs::remove(folder_ / "LINK.PIC");
    fs::create_symlink("elsewhere/named", folder_ / "LINK.PIC");
    fs::remove(folder_ / "NEW.PIC");
    for (const char* target : {"OLD.PIC", "NEW.PIC", "LINK.PIC"}) {
      const test::ProcessResult result = run({action, source(action), target});
      EXPECT_EQ(result.status, 0) << target << ": " << result.errors;
    }
    EXPECT_EQ(test::read_host_file(folder_ / "OLD.PIC"), made_[action]);
    EXPECT_EQ(kind_of(folder_ / "OLD.PIC").permissions, 0646u);
    EXPECT_EQ(test::read_host_file(folder_ / "NEW.PIC"), made_[action]);
    EXPECT_EQ(kind_of(folder_ / "LINK.PIC").type, static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(fs::read_symlink(folder_ / "LINK.PIC"), "elsewhere/named");
    EXPECT_EQ(test::read_host_file(folder_ / "elsewhere" / "named"), made_[action]);
    EXPECT_EQ(kind_of(folder_ / "elsewhere" / "named").permissions, 0664u);
    // A name with a leading dot is taken for a temporary file that was not cleaned up. The walk is
    // recursive because the link's file lies in another folder, where such a leftover could be
    // too.
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
    }
  }
}

TEST_P(ConvertTarget, DevicesFifosAndStandardOutputAreWrittenStraightThrough) {
  ASSERT_EQ(mkfifo((folder_ / "FIFO.PIC").c_str(), 0666), 0);
  // mkfifo's mode is cut by the umask, so it is set again to let the other user write.
  fs::permissions(folder_ / "FIFO.PIC", fs::perms(0666));
  const FileKind null_before = kind_of("/dev/null"), full_before = kind_of("/dev/full");
  for (const std::string action : {"to-poster", "to-png"}) {
    SCOPED_TRACE(action);
    for (const char* out : {"-", "/dev/stdout"}) {
      test::ProcessResult piped = run({action, source(action), out});
      EXPECT_EQ(piped.status, 0) << out << ": " << piped.errors;
      EXPECT_TRUE(piped.output == made_[action]) << out << ": " << piped.output.size() << " bytes, not "
                                                 << made_[action].size();
    }

    test::ProcessResult nulled = run({action, source(action), "/dev/null"});
    EXPECT_EQ(nulled.status, 0) << nulled.errors;

    // Writing to /dev/full fails as on a full disk, so the command has to notice the failed write
    // and end with 1.
    test::ProcessResult full = run({action, source(action), "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.errors.find("/dev/full: cannot be written: No space left on device"), std::string::npos)
        << full.errors;

    // A new reader for each action, so its bytes come from one run only. It has to exist before
    // the command starts.
    FifoReader reader(folder_ / "FIFO.PIC");
    test::ProcessResult fed = run({action, source(action), "FIFO.PIC"});
    EXPECT_EQ(fed.status, 0) << fed.errors;
    EXPECT_TRUE(reader.bytes() == made_[action]) << reader.bytes().size() << " bytes, not " << made_[action].size();
  }
  // Run as root, the command could have put a regular file in the place of a device; the type and
  // device number would then differ.
  for (const auto& [path, before] : {std::pair{fs::path("/dev/null"), null_before}, {fs::path("/dev/full"), full_before}}) {
    const FileKind after = kind_of(path);
    EXPECT_EQ(after.type, static_cast<mode_t>(S_IFCHR)) << path;
    EXPECT_EQ(after.device, before.device) << path;
  }
  EXPECT_EQ(kind_of(folder_ / "FIFO.PIC").type, static_cast<mode_t>(S_IFIFO));
}

TEST_P(ConvertTarget, WhatCannotBeWrittenIsToldInTheHostsWordsAndLeftAsItWas) {
  fs::create_directories(folder_ / "folder");
  fs::create_directories(folder_ / "locked");
  fs::permissions(folder_ / "locked", fs::perms(0555));
  test::put_file(folder_ / "locked" / "OLD.PIC", "old");
  fs::create_symlink("nowhere", folder_ / "DANGLING.PIC");
  fs::create_symlink("folder", folder_ / "TOFOLDER.PIC");
  struct Case {
    std::string target;
    std::string said;
    bool needs_permissions = false;
  };
  const std::vector<Case> cases = {
      {"folder", "folder: cannot be written: Is a directory"},
      {"folder/", "folder/: cannot be written: Is a directory"},
      {"TOFOLDER.PIC", "TOFOLDER.PIC: cannot be written: Is a directory"},
      {"missing/A.PIC", "missing/A.PIC: cannot be written: No such file or directory"},
      {"POSTER.PIC/A.PIC", "POSTER.PIC/A.PIC: cannot be written: Not a directory"},
      {"", "\"\": cannot be written: No such file or directory"},
      {"DANGLING.PIC", "DANGLING.PIC: cannot be written: No such file or directory (the link names nowhere)"},
      {"locked/OLD.PIC", "locked/OLD.PIC: cannot be written: Permission denied", true},
      {"locked/NEW.PIC", "locked/NEW.PIC: cannot be written: Permission denied", true},
  };
  // Root passes permission checks, so the locked rows mean something only if the tests themselves
  // are not root or the command runs as user_.
  const bool permissions_stop = geteuid() != 0;
  for (const std::string action : {"to-poster", "to-png"}) {
    for (const Case& c : cases) {
      if (c.needs_permissions && !permissions_stop && !user_) continue;
      SCOPED_TRACE(action + " to [" + c.target + "]");
      const test::ProcessResult result = run({action, source(action), c.target});
      EXPECT_EQ(result.status, 1);
      // The program's name before and the line end after are part of the search, so the message
      // has to be the whole line.
      EXPECT_NE(result.errors.find("pixelquilter-convert: " + c.said + "\n"), std::string::npos) << result.errors;
    }
  }
  EXPECT_TRUE(fs::is_empty(folder_ / "folder"));
  EXPECT_EQ(test::read_host_file(folder_ / "locked" / "OLD.PIC"), "old");
  EXPECT_FALSE(fs::exists(folder_ / "locked" / "NEW.PIC"));
  EXPECT_EQ(fs::read_symlink(folder_ / "DANGLING.PIC"), "nowhere");
  // Writing through a dangling link must not create the file that the link names.
  EXPECT_FALSE(fs::exists(folder_ / "nowhere"));
  fs::permissions(folder_ / "locked", fs::perms::all);
}

TEST_P(ConvertTarget, StandardInputIsReadAndWhatCannotBeReadIsToldInTheHostsWords) {
  for (const std::string action : {"to-poster", "to-png"}) {
    SCOPED_TRACE(action);
    // The same picture as in SetUp, but through a pipe at both ends; the bytes must not depend on
    // that.
    const test::ProcessResult piped = run({action, "-", "-"}, test::read_host_file(folder_ / source(action)));
    EXPECT_EQ(piped.status, 0) << piped.errors;
    EXPECT_TRUE(piped.output == made_[action]) << piped.output.size() << " bytes, not " << made_[action].size();
    const test::ProcessResult empty = run({action, "-", "OUT"}, "");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.errors.find("standard input: "), std::string::npos) << empty.errors;
  }
  fs::create_directories(folder_ / "folder");
  test::put_file(folder_ / "secret.png", test::read_host_file(folder_ / "picture.png"));
  // Only the owner may read it, and the owner is whoever runs the tests.
  fs::permissions(folder_ / "secret.png", fs::perms::owner_read);
  struct Case {
    std::string source;
    std::string said;
    bool needs_permissions = false;
  };
  const std::vector<Case> cases = {
      {"folder", "folder: cannot be read: Is a directory"},
      {"missing.png", "missing.png: cannot be read: No such file or directory"},
      {"", "\"\": cannot be read: No such file or directory"},
      {"secret.png", "secret.png: cannot be read: Permission denied", true},
  };
  for (const std::string action : {"to-poster", "to-png"}) {
    for (const Case& c : cases) {
      // Unlike the locked folder above, this row needs another user even when the tests are not
      // root, because the owner can still read the file.
      if (c.needs_permissions && !user_) continue;
      SCOPED_TRACE(action + " from [" + c.source + "]");
      const test::ProcessResult result = run({action, c.source, "OUT.PIC"});
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.errors.find("pixelquilter-convert: " + c.said + "\n"), std::string::npos) << result.errors;
    }
  }
  // A source that could not be read leaves no target behind, not even an empty one.
  EXPECT_FALSE(fs::exists(folder_ / "OUT.PIC"));
}

// Real host faults on a disk of its own: full, and read-only; the same for every user.
class ConvertTargetOnASmallDisk : public ConvertTarget {};

TEST_P(ConvertTargetOnASmallDisk, AFullOrReadOnlyDiskIsToldInTheHostsWordsAndKeepsTheOldFile) {
  struct Case {
    const char* fault;
    const char* said;
  };
  for (const Case& c : {Case{"full", "No space left on device"}, Case{"read-only", "Read-only file system"}}) {
    SCOPED_TRACE(c.fault);
    test::SmallDisk disk;
    // The disk's functions return a reason when they fail and nothing when they succeed.
    std::optional<std::string> why = disk.mount(folder_ / "disk", "256k");
    if (why) PQ_REQUIRE_SETUP(false, *why);
    // Both old files are written before the fault is set up, as they could not be afterwards.
    test::put_file(disk.path() / "OLD.PIC", "old");
    test::put_file(disk.path() / "old.png", "old");
    why = std::string(c.fault) == "full" ? disk.leave_free_pages(0) : disk.make_read_only();
    if (why) PQ_REQUIRE_SETUP(false, *why);
    for (const std::string action : {"to-poster", "to-png"}) {
      const std::string target = action == "to-poster" ? "disk/OLD.PIC" : "disk/old.png";
      const test::ProcessResult result = run({action, source(action), target});
      EXPECT_EQ(result.status, 1) << action;
      EXPECT_NE(result.errors.find(target + ": cannot be written: " + c.said + "\n"), std::string::npos)
          << action << ": " << result.errors;
      EXPECT_EQ(test::read_host_file(folder_ / target), "old") << action;
    }
    // The listing includes hidden names, so a leftover temporary file would make it differ.
    // Sorting is by byte, capitals first; filler.data is what takes up the room on the full disk.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = std::string(c.fault) == "full"
                                                  ? std::vector<std::string>{"OLD.PIC", "filler.data", "old.png"}
                                                  : std::vector<std::string>{"OLD.PIC", "old.png"};
    EXPECT_EQ(names, expected);
  }
}

// The parameter values hold spaces, which test names may not, so the names are made from the
// index.
INSTANTIATE_TEST_SUITE_P(Users, ConvertTarget,
                         testing::Values("as this user", "as a user whom permissions stop"),
                         [](const testing::TestParamInfo<std::string>& user) {
                           return user.index == 0 ? std::string("ThisUser") : std::string("UserStoppedByPermissions");
                         });

// A derived suite is not covered by the instantiation of its base and needs its own.
INSTANTIATE_TEST_SUITE_P(ThisUser, ConvertTargetOnASmallDisk, testing::Values("as this user"),
                         [](const testing::TestParamInfo<std::string>&) { return std::string("ThisUser"); });

}  // namespace
}  // namespace pq
