// The printer: the line handling at the width of 80, the status of every character, the faults
// the launcher can set, the sinks behind LPT1 and where a print run ends.

#include "console/printer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/program_runner.h"
#include "machine/machine.h"
#include "tests/support/temp_folder.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

std::string times(int count, char c) { return std::string(static_cast<size_t>(count), c); }

void put_path(MachineState& machine, PrinterSink sink, const fs::path& path) {
  machine.printer.sink = sink;
  std::strcpy(machine.printer.path, path.c_str());
}

// The error a print gives, or 0.
int error_of(const std::function<void()>& print) {
  try {
    print();
  } catch (const ConsoleError& error) {
    return error.number;
  }
  return 0;
}

class PrinterTest : public ::testing::Test {
 protected:
  PrinterTest() { put_path(*machine, PrinterSink::file, printed_path()); }
  fs::path printed_path() const { return folder.path() / "printed.txt"; }
  std::string printed() const { return read_host_file(printed_path()); }

  CurrentTempFolder folder;
  std::unique_ptr<MachineState> machine = make_private_machine();
};

struct LineCase {
  const char* name;
  // What is sent, in order: a text and whether a line end follows it.
  std::vector<std::pair<std::string, bool>> writes;
  std::string bytes;
};

TEST_F(PrinterTest, BreaksLinesAtTheWidthAndEndsEachWithCarriageReturnAndLineFeed) {
  const std::string x79 = times(79, 'x');
  const LineCase cases[] = {
      {"a short line", {{"AB", true}}, "AB\r\n"},
      {"an empty line", {{"", true}}, "\r\n"},
      {"133 characters", {{times(133, '*'), true}}, times(80, '*') + "\r\n" + times(53, '*') + "\r\n"},
      {"exactly 80", {{times(80, '*'), true}}, times(80, '*') + "\r\n\r\n"},
      {"trailing blanks are sent", {{"* *  ", true}}, "* *  \r\n"},
      {"a line feed takes no column", {{x79 + "\n" + "y", true}}, x79 + "\ny\r\n\r\n"},
      {"a carriage return brings its line feed and starts the column over",
       {{"A\rB", true}, {times(79, 'c'), true}},
       "A\r\nB\r\n" + times(79, 'c') + "\r\n"},
      {"codes above 127 take a column", {{times(80, '\xdb'), true}}, times(80, '\xdb') + "\r\n\r\n"},
      {"a text that does not fit on the rest of the line starts a new one",
       {{times(70, 'a'), false}, {times(11, 'b'), true}},
       times(70, 'a') + "\r\n" + times(11, 'b') + "\r\n"},
      {"a text that just fits stays on the line",
       {{times(70, 'a'), false}, {times(10, 'b'), true}},
       times(70, 'a') + times(10, 'b') + "\r\n\r\n"},
  };
  for (const LineCase& c : cases) {
    fs::remove(printed_path());
    Printer printer(*machine);
    for (const auto& [text, line_end] : c.writes) printer.write_to_printer(Text(text), line_end);
    EXPECT_EQ(printed(), c.bytes) << c.name;
  }
}

struct FaultCase {
  PrinterFault fault;
  uint32_t after;
  int error;
  std::string bytes;  // what the printer took
  int column;         // where the next character would land
};

TEST_F(PrinterTest, AFaultStopsAtTheCharacterThatFailedWhichTakesNoColumn) {
  const FaultCase cases[] = {
      {PrinterFault::fault, 3, kDeviceFault, "ABC", 3},
      {PrinterFault::paper, 0, kOutOfPaper, "", 0},
      {PrinterFault::timeout, 5, kDeviceTimeout, "ABCDE", 5},
      // The carriage return went through and set the column to 0; its line feed failed.
      {PrinterFault::fault, 6, kDeviceFault, "ABCDE\r", 0},
      {PrinterFault::paper, 7, 0, "ABCDE\r\n", 0},
  };
  for (const FaultCase& c : cases) {
    fs::remove(printed_path());
    machine->printer.accepted = 0;
    machine->printer.fault = c.fault;
    machine->printer.fault_after = c.after;
    Printer printer(*machine);
    EXPECT_EQ(error_of([&] { printer.print_on_printer("ABCDE"); }), c.error) << c.after;
    EXPECT_EQ(printed(), c.bytes) << c.after;
    EXPECT_EQ(printer.printer_column(), c.column) << c.after;
  }
}

TEST_F(PrinterTest, TheStatusIsReadOutOfPaperFirstThenFaultThenTimeout) {
  EXPECT_EQ(fault_status(PrinterFault::paper), kPrinterOutOfPaper | kPrinterIoError);
  EXPECT_EQ(fault_status(PrinterFault::fault), kPrinterIoError);
  EXPECT_EQ(fault_status(PrinterFault::timeout), kPrinterTimedOut);
}

// The port counts what it took over the whole run, through every program of the chain, and
// then fails every further character.
TEST_F(PrinterTest, AFaultHoldsForEveryFurtherCharacterInEveryLaterProgram) {
  machine->printer.fault = PrinterFault::fault;
  machine->printer.fault_after = 4;
  {
    Printer first_program(*machine);
    first_program.print_on_printer("AB");
    EXPECT_EQ(error_of([&] { first_program.print_on_printer("CD"); }), kDeviceFault);
    EXPECT_EQ(error_of([&] { first_program.print_on_printer(""); }), kDeviceFault);
  }
  Printer next_program(*machine);
  EXPECT_EQ(error_of([&] { next_program.print_on_printer("EF"); }), kDeviceFault);
  EXPECT_EQ(printed(), "AB\r\n");
}

TEST_F(PrinterTest, WithoutAPortAtProgramStartPrintingIsDeviceUnavailable) {
  machine->printer.sink = PrinterSink::none;
  Printer printer(*machine);
  EXPECT_FALSE(printer.printer_present());
  EXPECT_FALSE(printer_port_present(*machine));
  put_path(*machine, PrinterSink::file, printed_path());
  EXPECT_EQ(error_of([&] { printer.print_on_printer("AB"); }), kDeviceUnavailable)
      << "a port the program did not find at its start stays unavailable";
  EXPECT_FALSE(fs::exists(printed_path()));
}

// Real refusals of the host: a device that is always full, a file in a folder that is not
// there. Each is a device fault, and the characters before it stay printed.
TEST_F(PrinterTest, AWriteTheHostRefusesIsADeviceFault) {
  for (const fs::path& path : {fs::path("/dev/full"), folder.path() / "no-such-folder" / "out.txt"}) {
    put_path(*machine, PrinterSink::file, path);
    Printer printer(*machine);
    EXPECT_EQ(error_of([&] { printer.print_on_printer("AB"); }), kDeviceFault) << path;
    EXPECT_EQ(printer.printer_column(), 0) << path;
    EXPECT_EQ(machine->printer.accepted, 0u) << path;
  }
}

TEST_F(PrinterTest, TheFileSinkAppendsAndIsOnlyMadeWhenSomethingIsPrinted) {
  {
    Printer printer(*machine);
    printer.end_print_run();
  }
  EXPECT_FALSE(fs::exists(printed_path()));
  std::ofstream(printed_path(), std::ios::binary) << "before\r\n";
  for (const char* line : {"one", "two"}) {
    Printer printer(*machine);
    printer.print_on_printer(line);
    printer.end_print_run();
  }
  EXPECT_EQ(printed(), "before\r\none\r\ntwo\r\n");
}

TEST_F(PrinterTest, EachRunIsASpoolFileOfItsOwnHandedOverWhenItEnds) {
  const fs::path spool = folder.path() / "spool";
  fs::create_directory(spool);
  put_path(*machine, PrinterSink::spool, spool);
  Printer printer(*machine);
  printer.print_on_printer("first");
  EXPECT_EQ(read_host_file(spool / "run-000001.part"), "first\r\n") << "written as it is printed";
  EXPECT_EQ(machine->printer.runs_handed_over.load(), 0u);
  printer.end_print_run();
  printer.end_print_run();  // a run with nothing printed is no run
  printer.print_on_printer("second");
  printer.print_on_printer("line");
  printer.end_print_run();
  EXPECT_EQ(machine->printer.runs_handed_over.load(), 2u);
  EXPECT_EQ(read_host_file(spool / "run-000001.prn"), "first\r\n");
  EXPECT_EQ(read_host_file(spool / "run-000002.prn"), "second\r\nline\r\n");
  EXPECT_FALSE(fs::exists(spool / "run-000001.part"));
}

// A restart ends the print run as the start of another program and every end do, so each
// menu run's poster becomes one job.
TEST_F(PrinterTest, ARestartAndAnEndHandTheRunOver) {
  const fs::path spool = folder.path() / "spool";
  fs::create_directory(spool);
  put_path(*machine, PrinterSink::spool, spool);
  Console con(*machine);
  con.open_console();
  struct TwoRuns : Program {
    TwoRuns(Console& c, int& counter) : con(c), runs(counter) {}
    int run_line(int) override {
      con.print_on_printer(Text("run " + std::to_string(++runs)));
      if (runs == 1) con.restart_program();
      con.end_program();
    }
    Console& con;
    int& runs;
  };
  int runs = 0;
  EXPECT_EQ(run_program(con, [&runs](Console& c) { return std::make_unique<TwoRuns>(c, runs); }),
            kNormalEndStatus);
  EXPECT_EQ(read_host_file(spool / "run-000001.prn"), "run 1\r\n");
  EXPECT_EQ(read_host_file(spool / "run-000002.prn"), "run 2\r\n");
}

}  // namespace
}  // namespace pq::test
