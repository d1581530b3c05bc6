#pragma once
// LPT1 as the PC BIOS printer service (interrupt 17h) offers it: print one character and get
// the port's status byte back. Behind the port stands whatever the launcher chose (a file, the
// print queue's spool, or no port at all), and the fault the launcher may have set.

#include <cstdint>
#include <optional>
#include <string>

#include "machine/machine_state.h"

namespace pq {

// The status byte's bits.
inline constexpr uint8_t kPrinterTimedOut = 0x01;   // bit 0
inline constexpr uint8_t kPrinterIoError = 0x08;    // bit 3
inline constexpr uint8_t kPrinterSelected = 0x10;   // bit 4
inline constexpr uint8_t kPrinterOutOfPaper = 0x20; // bit 5
inline constexpr uint8_t kPrinterNotBusy = 0x80;    // bit 7
// What a ready printer answers to a character it took.
inline constexpr uint8_t kPrinterReady = kPrinterNotBusy | kPrinterSelected;

// Whether the BIOS data area lists LPT1: the launcher put a printer behind it. It never changes
// while the machine runs, so this is also what a program found at its start.
bool printer_port_present(const MachineState& machine);

// The status that the launcher's fault gives (timeout: bit 0; fault: bit 3; paper: bits 5
// and 3).
uint8_t fault_status(PrinterFault fault);

// The spool file of print run `number` printed from the file `title` (empty when none):
// "run-000001-CAT.PIC.part" while it is written, ".prn" once it has been handed over.
std::string spool_run_name(uint32_t number, const std::string& title, bool handed_over);

// What a spool file's name tells: the run's number and title. Empty when it names no run.
struct SpoolRunName {
  uint32_t number = 0;
  std::string title;
  bool handed_over = false;
};
std::optional<SpoolRunName> spool_run_of(const std::string& file_name);

// One program's use of the port. Files it opens for the sink are its own; everything the
// programs of a chain share (the characters taken, the run numbers) is in the machine.
class PrinterPort {
 public:
  explicit PrinterPort(MachineState& machine) : machine_(machine) {}
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;
  ~PrinterPort();

  // Interrupt 17h, function 0: sends the character and gives the status. A character that the
  // sink cannot take (the host refused the write) is an I/O error, and is not counted.
  uint8_t print_character(uint8_t code);

  // The run begun next is printed from this file (its DOS name; empty for none): the launcher
  // names the run after it. A run already begun keeps its title.
  void set_next_title(const std::string& title);

  // The print run ends (a restart, a start of another program, an end): the file is closed, and
  // a spooled run goes to the launcher for the print queue.
  void end_run();

 private:
  bool open_sink();
  void sink_refused(int error);

  MachineState& machine_;
  int fd_ = -1;
  uint32_t run_ = 0;  // the spool run being written, 0 for none
  std::string title_;  // of the next run, or of the run being written
  bool refusal_told_ = false;  // this run's first refusal has been told to the launcher (a run
                               // whose sink would not open is told once too)
};

}  // namespace pq
