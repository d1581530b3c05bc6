// What stands behind LPT1 failing for real while PQEDIT saves a poster to the device "LPT1:", and
// while PQMENU prints one: a device that is always full, a file on a full or a read-only disk, a
// spool folder that was removed. The port answers the I/O error, the editor ends with "Device
// Fault" in the line that printed, the menu keeps its screen until Enter and starts over, and
// the file behind the port holds what was taken before, nothing else.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include "menu/menu_program.h"
#include "tests/robustness/editor_fixture.h"
#include "tests/support/require_setup.h"
#include "tests/support/small_disk.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

struct FailingSink {
  const char* name;
  PrinterSink sink;
  // Where the port prints; "DISK" stands for the small disk's folder.
  const char* path;
  enum class Disk { none, full, one_page, read_only } disk;
  const char* keys;
  int failing_line;
  // Bytes the file behind the port holds afterwards; -1 when there is none.
  long printed;
};

void PrintTo(const FailingSink& value, std::ostream* out) { *out << '"' << value.name << '"'; }

class PrinterSinkFaults : public EditorFixture, public testing::WithParamInterface<FailingSink> {};

TEST_P(PrinterSinkFaults, EndTheSaveWithDeviceFaultAndKeepWhatWasPrinted) {
  const FailingSink& sink = GetParam();
  SmallDisk disk;
  const fs::path printer_folder = drive.path() / "printer";
  std::string path = sink.path;
  if (path.starts_with("DISK")) path.replace(0, 4, printer_folder.string());
  if (sink.disk != FailingSink::Disk::none) {
    if (std::optional<std::string> why = disk.mount(printer_folder, "64k")) PQ_REQUIRE_SETUP(false, *why);
    if (sink.disk == FailingSink::Disk::read_only) {
      if (std::optional<std::string> why = disk.make_read_only()) PQ_REQUIRE_SETUP(false, *why);
    } else {
      const unsigned long pages = sink.disk == FailingSink::Disk::full ? 0 : 1;
      if (std::optional<std::string> why = disk.leave_free_pages(pages)) PQ_REQUIRE_SETUP(false, *why);
    }
  }
  if (sink.sink == PrinterSink::spool) fs::remove_all(path);
  machine->printer.sink = sink.sink;
  std::strncpy(machine->printer.path, path.c_str(), sizeof machine->printer.path - 1);
  std::string big;
  for (int i = 0; i < 40; ++i) big += std::string(200, '*') + "\r\n";
  write_host_file("BIG.PIC", big);

  // The port is there from the program's start on, as the launcher sets it up.
  Console printing(*machine);
  EXPECT_EQ(run_editor(printing, typed(sink.keys)), 1);
  EXPECT_TRUE(screen_shows("Device Fault in line " + std::to_string(sink.failing_line)))
      << describe_screen(screen_rows(*machine));
  if (sink.printed < 0) {
    EXPECT_FALSE(fs::exists(path) && fs::is_regular_file(path));
  } else if (sink.printed > 0 || fs::is_regular_file(path)) {
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(static_cast<long>(fs::file_size(path)), sink.printed);
    EXPECT_EQ(read_host_file(path).find_first_not_of("* \r\n"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Editor, PrinterSinkFaults,
    testing::Values(
        FailingSink{"AlwaysFull", PrinterSink::file, "/dev/full", FailingSink::Disk::none, "SLPT1:\r", 46, 0},
        FailingSink{"FileOnAFullDisk", PrinterSink::file, "DISK/LPT1.TXT", FailingSink::Disk::full, "SLPT1:\r", 46, 0},
        // 4096 bytes fit, the rest of the 41 rows of 201 blocks (wrapped at 80) does not.
        FailingSink{"FileFillingItsDisk", PrinterSink::file, "DISK/LPT1.TXT", FailingSink::Disk::one_page,
                    "LBIG.PIC\rSLPT1:\r", 46, 4096},
        FailingSink{"FileOnAReadOnlyDisk", PrinterSink::file, "DISK/LPT1.TXT", FailingSink::Disk::read_only,
                    "SLPT1:\r", 46, -1},
        FailingSink{"SpoolFolderRemoved", PrinterSink::spool, "DISK/spool", FailingSink::Disk::none, "SLPT1:\r", 46, -1}),
    [](const testing::TestParamInfo<FailingSink>& sink_case) { return std::string(sink_case.param.name); });

// The menu's printing of a poster into a port that refuses every character: the print stops at
// its first character, the screen stays as it was until Enter, and the menu starts over.
TEST_F(EditorFixture, TheMenusPrintIntoAFullDeviceStopsAndTheMenuStartsOverAfterEnter) {
  machine->printer.sink = PrinterSink::file;
  std::strncpy(machine->printer.path, "/dev/full", sizeof machine->printer.path - 1);
  write_host_file("CAT.PIC", "* *\r\n * \r\n\x1a");
  Console printing(*machine);
  EXPECT_EQ(run_program_with_keys(printing, menu::make_menu, typed("2CAT.PIC\r")), std::nullopt);
  EXPECT_TRUE(screen_shows("Poster Name :CAT.PIC")) << describe_screen(screen_rows(*machine));
  EXPECT_EQ(machine->printer.accepted, 0u);
  EXPECT_EQ(run_program_with_keys(printing, menu::make_menu, typed("2CAT.PIC\r\r")), std::nullopt);
  EXPECT_FALSE(screen_shows("Poster Name :")) << describe_screen(screen_rows(*machine));
  EXPECT_TRUE(screen_shows("Enter your selection :"));
}

}  // namespace
}  // namespace pq::test
