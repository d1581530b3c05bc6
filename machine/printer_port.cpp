#include "machine/printer_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "machine/futex.h"

namespace pq {

bool printer_port_present(const MachineState& machine) {
  return machine.printer.sink != PrinterSink::none;
}

uint8_t fault_status(PrinterFault fault) {
  switch (fault) {
    case PrinterFault::none: return kPrinterReady;
    case PrinterFault::timeout: return kPrinterTimedOut;
    case PrinterFault::fault: return kPrinterIoError;
    case PrinterFault::paper: return kPrinterOutOfPaper | kPrinterIoError;
  }
  return kPrinterIoError;
}

std::string spool_run_name(uint32_t number, bool handed_over) {
  char name[32];
  std::snprintf(name, sizeof name, "run-%06u.%s", number, handed_over ? "prn" : "part");
  return name;
}

PrinterPort::~PrinterPort() {
  if (fd_ >= 0) close(fd_);
}

// The file is opened at the first character of a run, not before: a suite that prints nothing
// leaves no empty file behind. The file sink is appended to, so that what earlier programs and
// earlier runs printed stays.
bool PrinterPort::open_sink() {
  PrinterState& printer = machine_.printer;
  if (printer.sink == PrinterSink::file) {
    fd_ = open(printer.path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  const int folder = open(printer.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  const uint32_t run = ++printer.runs_begun;
  fd_ = openat(folder, spool_run_name(run, false).c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  close(folder);
  if (fd_ >= 0) run_ = run;
  return fd_ >= 0;
}

// Every character goes to the host at once, without a buffer of ours: a program that crashes
// has lost nothing that it printed.
uint8_t PrinterPort::print_character(uint8_t code) {
  PrinterState& printer = machine_.printer;
  if (printer.sink == PrinterSink::none) return kPrinterTimedOut;
  if (printer.fault != PrinterFault::none && printer.accepted >= printer.fault_after) {
    return fault_status(printer.fault);
  }
  if (fd_ < 0 && !open_sink()) return kPrinterIoError;
  ssize_t written = 0;
  do {
    written = write(fd_, &code, 1);
  } while (written < 0 && errno == EINTR);
  if (written != 1) return kPrinterIoError;
  ++printer.accepted;
  return kPrinterReady;
}

void PrinterPort::end_run() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  if (run_ == 0) return;
  PrinterState& printer = machine_.printer;
  const int folder = open(printer.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    // A run that cannot be renamed stays a ".part" file, which the launcher passes on at its
    // end as well: nothing printed is dropped.
    renameat(folder, spool_run_name(run_, false).c_str(), folder,
             spool_run_name(run_, true).c_str());
    close(folder);
  }
  run_ = 0;
  printer.runs_handed_over.fetch_add(1);
  futex_wake_all(printer.runs_handed_over);
}

}  // namespace pq
