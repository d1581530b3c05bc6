// PQEDIT's save on a disk that fails for real: full at every page of the save, read-only, or its
// folder removed. Each ends the editor with its message and the failing line, and leaves the old
// poster byte for byte and no half-written file.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "tests/robustness/editor_fixture.h"
#include "tests/support/require_setup.h"
#include "tests/support/small_disk.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

const std::string kOldPoster = "* *\r\n * \r\n* *\r\n\x1a";

// The line that writes the record a disk with `free_pages` pages refuses, in a save of `rows`
// rows of `row_bytes` bytes with their CR LF: line 46 writes a block, line 47 a line end or,
// at the close, the end mark and the last record. 0 when the save fits.
int failing_line(size_t rows, size_t row_bytes, size_t free_pages) {
  const size_t refused_record = free_pages * (kDiskPage / 128) + 1;
  const size_t last_byte = refused_record * 128;
  const size_t text_bytes = rows * row_bytes;
  if (last_byte <= text_bytes) return (last_byte - 1) % row_bytes < row_bytes - 2 ? 46 : 47;
  const size_t records_at_close = (text_bytes + 1 + 127) / 128;
  return refused_record <= records_at_close ? 47 : 0;
}

class EditorDiskFaults : public EditorFixture {
 protected:
  // A tmpfs of `size` on a folder of the drive, made the current folder (drive C:).
  std::optional<std::string> mount_disk(SmallDisk& disk, const std::string& size) {
    std::optional<std::string> why = disk.mount(drive.path() / "disk", size);
    if (!why) fs::current_path(disk.path());
    return why;
  }
};

#define REQUIRE_DISK(setup)                       \
  if (std::optional<std::string> why = (setup)) { \
    PQ_REQUIRE_SETUP(false, *why);                \
  }

struct PosterShape {
  int lines;
  int length;
};

// Two posters loaded and saved over CAT.PIC, on a disk with room for 0, 1, 2, ... pages of the
// save, up to the room it needs. The editor's whole canvas (200 x 133) runs out of room on a line
// end, the other at the close; both on blocks before that.
TEST_F(EditorDiskFaults, AFullDiskAtEveryPageOfASaveIsDiskFullAndKeepsTheOldPoster) {
  std::set<int> lines_met;
  for (const PosterShape shape : {PosterShape{199, 132}, PosterShape{60, 200}}) {
    const size_t rows = static_cast<size_t>(shape.lines) + 1;
    const size_t row_bytes = static_cast<size_t>(shape.length) + 3;
    for (size_t free_pages = 0;; ++free_pages) {
      SCOPED_TRACE(testing::Message() << shape.lines << " lines of " << shape.length << ", "
                                      << free_pages << " pages free");
      SmallDisk disk;
      REQUIRE_DISK(mount_disk(disk, "512k"));
      write_host_file("CAT.PIC", kOldPoster);
      write_host_file("BIG.PIC", stars_poster(shape.lines, shape.length));
      REQUIRE_DISK(disk.leave_free_pages(free_pages));
      const int expected_line = failing_line(rows, row_bytes, free_pages);

      const std::optional<int> status = run_editor(typed("LBIG.PIC\rSCAT.PIC\r"));
      if (expected_line == 0) {
        EXPECT_FALSE(status.has_value()) << "the editor ended";
        EXPECT_EQ(fs::file_size("CAT.PIC"), (rows * row_bytes + 1 + 127) / 128 * 128);
      } else {
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(screen_shows("Disk full in line " + std::to_string(expected_line)))
            << describe_screen(screen_rows(*machine));
        EXPECT_EQ(read_host_file("CAT.PIC"), kOldPoster);
        lines_met.insert(expected_line);
      }
      EXPECT_EQ(folder_names("."), (std::vector<std::string>{"BIG.PIC", "CAT.PIC", "filler.data"}));
      if (expected_line == 0) break;
    }
  }
  EXPECT_EQ(lines_met, (std::set<int>{46, 47}));
}

// The drive's folder taken away while the editor runs: the current folder removed, or a mounted
// drive's folder gone.
void remove_current_folder() {
  const fs::path folder = fs::current_path();
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  fs::remove(folder);
}

TEST_F(EditorDiskFaults, AReadOnlyDiskRefusesTheSaveAtItsOpenAndStillLoads) {
  SmallDisk disk;
  REQUIRE_DISK(mount_disk(disk, "1m"));
  write_host_file("CAT.PIC", kOldPoster);
  REQUIRE_DISK(disk.make_read_only());
  EXPECT_EQ(run_editor(typed("LCAT.PIC\r")), std::nullopt);
  EXPECT_EQ(con.pixel_at(1, 1), 3);
  EXPECT_EQ(con.pixel_at(2, 1), 0);
  EXPECT_EQ(run_editor(typed("SCAT.PIC\r")), 1);
  EXPECT_TRUE(screen_shows("Disk Write Protect in line 44")) << describe_screen(screen_rows(*machine));
  EXPECT_EQ(folder_names("."), std::vector<std::string>{"CAT.PIC"});
  EXPECT_EQ(read_host_file("CAT.PIC"), kOldPoster);
}

struct VanishedDrive {
  const char* name;
  const char* keys;
  const char* message;
};

void PrintTo(const VanishedDrive& value, std::ostream* out) { *out << '"' << value.name << '"'; }

class DriveFolderRemoved : public EditorFixture, public testing::WithParamInterface<VanishedDrive> {};

TEST_P(DriveFolderRemoved, IsDiskNotReady) {
  const fs::path mounted = drive.path() / "mounted";
  fs::create_directory(mounted);
  setenv("PIXELQUILTER_DRIVE_D", mounted.c_str(), 1);
  write_host_file("CAT.PIC", kOldPoster);
  fs::copy_file("CAT.PIC", mounted / "CAT.PIC");
  fs::remove_all(mounted);
  const fs::path kept = drive.path();
  remove_current_folder();
  EXPECT_EQ(run_editor(typed(GetParam().keys)), 1);
  EXPECT_TRUE(screen_shows(GetParam().message)) << describe_screen(screen_rows(*machine));
  unsetenv("PIXELQUILTER_DRIVE_D");
  fs::create_directory(kept);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, DriveFolderRemoved,
    testing::Values(VanishedDrive{"SaveOnTheCurrentDrive", "SCAT.PIC\r", "Disk not Ready in line 44"},
                    VanishedDrive{"LoadFromTheCurrentDrive", "LCAT.PIC\r", "Disk not Ready in line 49"},
                    VanishedDrive{"SaveOnAMountedDrive", "SD:CAT.PIC\r", "Disk not Ready in line 44"},
                    VanishedDrive{"LoadFromAMountedDrive", "LD:CAT.PIC\r", "Disk not Ready in line 49"}),
    [](const testing::TestParamInfo<VanishedDrive>& drive_case) { return std::string(drive_case.param.name); });

}  // namespace
}  // namespace pq::test
