// The launcher's side of LPT1 with a program's port in the same process: what the person is
// told of each print run, where it went, and what the launcher says at the end. finish() passes
// on what is left and joins the spool's thread, so every notice is posted once it returns.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "launcher/pdf_printout.h"
#include "launcher/printer_host.h"
#include "machine/machine.h"
#include "machine/printer_port.h"
#include "monitor/notice_board.h"
#include "machine/speaker.h"
#include "tests/support/temp_folder.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig loses a few hundred bytes of its configuration once per process while it parses it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Standard error is the launcher's own words; the count of suppressed leaks is not among them.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace pq {
namespace {

namespace fs = std::filesystem;

class PrinterHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_STATE_HOME", (folder_.path() / "state").c_str(), 1);
    fs::create_directories(folder_.path() / "drive");
    fs::create_directories(printouts());
  }
  void TearDown() override { unsetenv("XDG_STATE_HOME"); }

  fs::path printouts() const { return folder_.path() / "printouts"; }

  std::unique_ptr<PrinterHost> start(PrinterChoice choice) {
    PrinterHost::Refusal refusal;
    auto host = start_with_programs(choice, PQ_PROGRAMS_FOLDER, &refusal);
    EXPECT_TRUE(host) << refusal.message;
    return host;
  }

  std::unique_ptr<PrinterHost> start_with_programs(PrinterChoice choice, const fs::path& programs,
                                                   PrinterHost::Refusal* refusal) {
    auto host = start_unwatched(choice, programs, refusal);
    if (host) host->watch();  // as the launcher does once its chain has started
    return host;
  }

  std::unique_ptr<PrinterHost> start_unwatched(PrinterChoice choice, const fs::path& programs,
                                               PrinterHost::Refusal* refusal) {
    std::vector<std::string> said;
    auto host = PrinterHost::start(
        *machine_, PrinterSettings{choice, folder_.path() / "drive", std::nullopt, &notices_, programs},
        refusal, &said);
    EXPECT_TRUE(said.empty());
    return host;
  }

  // A program prints the line from the file `title` and ends its run.
  void print(const std::string& title, const std::string& line) {
    PrinterPort port(*machine_);
    port.set_next_title(title);
    for (char c : line) ASSERT_EQ(port.print_character(static_cast<uint8_t>(c)), kPrinterReady);
    port.end_run();
  }

  std::string notice() const {
    std::optional<NoticeBoard::Notice> shown = notices_.showing(monotonic_ns());
    return shown ? shown->text : "";
  }

  test::CurrentTempFolder folder_;
  std::unique_ptr<MachineState> machine_ = make_private_machine();
  NoticeBoard notices_;
};

TEST_F(PrinterHostTest, APdfPrintSaysWhereThePdfWent) {
  auto host = start(PrinterChoice{PrinterChoice::Kind::pdf, printouts().string(), ""});
  const uint32_t before = notices_.serial();
  print("CAT.PIC", "* *\r\n");
  EXPECT_EQ(host->finish(), std::vector<std::string>{"what was printed is in " + (printouts() / "CAT.pdf").string()});
  EXPECT_NE(notices_.serial(), before);
  EXPECT_EQ(notice(), "Printed CAT.PIC to " + (printouts() / "CAT.pdf").string());
}

// Where no notices are shown (headless), the runs are passed on from the first wait of a
// program after something was printed, while the suite still runs, not only at the end.
TEST_F(PrinterHostTest, AHeadlessRunPassesARunOnOnceAProgramHasPrinted) {
  PrinterHost::Refusal refusal;
  auto host = start_unwatched(PrinterChoice{PrinterChoice::Kind::pdf, printouts().string(), ""},
                              PQ_PROGRAMS_FOLDER, &refusal);
  ASSERT_TRUE(host) << refusal.message;
  host->watch_once_printed();  // the program waits before it printed anything
  print("CAT.PIC", "* *\r\n");
  host->watch_once_printed();  // and waits again
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(printouts() / "CAT.pdf") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(fs::exists(printouts() / "CAT.pdf")) << "the run waits for the launcher's end";
  EXPECT_EQ(host->finish(), std::vector<std::string>{"what was printed is in " + (printouts() / "CAT.pdf").string()});
}

// The PDF writer is the suite's own file in its programs' folder: a suite installed without it,
// or with something else in its place, cannot be given PDFs to make and says why.
TEST_F(PrinterHostTest, PdfsAreRefusedAtStartWhenTheSuitesPdfWriterIsMissingOrBroken) {
  struct Case {
    const char* what;
    const char* writer;  // the file in the writer's place; none: no file
    const char* told;
  };
  for (const Case& c : {Case{"missing", nullptr, "is missing (the suite is not installed whole)"},
                        Case{"not a module", "not a shared object", "cannot load the suite's PDF writer"}}) {
    SCOPED_TRACE(c.what);
    const fs::path programs = folder_.path() / c.what;
    fs::create_directories(programs);
    if (c.writer != nullptr) std::ofstream(programs / kPdfWriterFile) << c.writer;
    PrinterHost::Refusal refusal;
    EXPECT_FALSE(start_with_programs(PrinterChoice{PrinterChoice::Kind::pdf, printouts().string(), ""},
                                     programs, &refusal));
    EXPECT_EQ(refusal.status, 2);
    EXPECT_NE(refusal.message.find((programs / kPdfWriterFile).string()), std::string::npos) << refusal.message;
    EXPECT_NE(refusal.message.find(c.told), std::string::npos) << refusal.message;
    EXPECT_TRUE(refusal.message.ends_with("so no PDF can be drawn")) << refusal.message;
  }
}

// A poster's name in code page 437 (as DOS wrote it) is shown as the programs show it; one
// named on Linux in UTF-8 as it is.
TEST_F(PrinterHostTest, ATitleReadsAsThePersonKnowsIt) {
  auto host = start(PrinterChoice{PrinterChoice::Kind::pdf, printouts().string(), ""});
  print("CAF\x90.PIC", "*\r\n");
  host->finish();
  EXPECT_EQ(notice(), "Printed CAF\u00c9.PIC to " + (printouts() / "CAF\u00c9.pdf").string());
  auto again = start(PrinterChoice{PrinterChoice::Kind::pdf, printouts().string(), ""});
  print("CAF\u00c9.PIC", "*\r\n");
  again->finish();
  EXPECT_EQ(notice(), "Printed CAF\u00c9.PIC to " + (printouts() / "CAF\u00c9-2.pdf").string());
}

// The folder gone after the start: the run is kept in the spool and the person told where.
TEST_F(PrinterHostTest, ARefusedPrintSaysWhereItIsKept) {
  auto host = start(PrinterChoice{PrinterChoice::Kind::pdf, printouts().string(), ""});
  fs::remove(printouts());
  std::ofstream(printouts()) << "a file where the folder was";
  print("DOG.PIC", "*\r\n");
  const std::vector<std::string> lines = host->finish();
  ASSERT_EQ(lines.size(), 1u);
  const std::string kept_in = "what it held is kept in ";
  ASSERT_NE(lines[0].find(kept_in), std::string::npos) << lines[0];
  const std::string kept = lines[0].substr(lines[0].find(kept_in) + kept_in.size());
  EXPECT_EQ(test::read_host_file(kept), "*\r\n");
  EXPECT_TRUE(notice().starts_with("Print job refused: ")) << notice();
  EXPECT_TRUE(notice().ends_with(", kept in " + kept)) << notice();
}

TEST_F(PrinterHostTest, APrintFileTellsOfEachRunAndOfAWriteItRefused) {
  const fs::path file = folder_.path() / "printed.txt";
  auto host = start(PrinterChoice{PrinterChoice::Kind::file, file.string(), ""});
  print("CAT.PIC", "* *\r\n");
  EXPECT_EQ(host->finish(), std::vector<std::string>{"what was printed is in " + file.string()});
  EXPECT_EQ(notice(), "Printed CAT.PIC to " + file.string());

  auto full = start(PrinterChoice{PrinterChoice::Kind::file, "/dev/full", ""});
  PrinterPort port(*machine_);
  EXPECT_EQ(port.print_character('*'), kPrinterIoError);
  port.end_run();
  full->finish();
  EXPECT_EQ(notice(), "Printing failed: /dev/full: No space left on device");
}

// The print file's links are followed once, when the launcher chooses it; a link put in its
// place later (a poster of that name made a link out of the drive) is not followed.
TEST_F(PrinterHostTest, PrintingNeverFollowsALinkPutInPlaceOfThePrintFile) {
  const fs::path file = folder_.path() / "drive" / "LPT1.TXT";
  const fs::path outside = folder_.path() / "outside.txt";
  test::write_host_file("outside.txt", "mine\n");
  auto host = start(PrinterChoice{PrinterChoice::Kind::file, file.string(), ""});
  fs::create_symlink(outside, file);
  PrinterPort port(*machine_);
  EXPECT_EQ(port.print_character('*'), kPrinterIoError);
  port.end_run();
  host->finish();
  EXPECT_EQ(test::read_host_file(outside), "mine\n");
  EXPECT_EQ(notice(), "Printing failed: " + file.string() + ": Too many levels of symbolic links");
}

}  // namespace
}  // namespace pq
