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

std::string spool_run_name(uint32_t number, const std::string& title, bool handed_over) {
  char name[32];
  std::snprintf(name, sizeof name, "run-%06u", number);
  return std::string(name) + (title.empty() ? "" : "-" + title) + (handed_over ? ".prn" : ".part");
}

std::optional<SpoolRunName> spool_run_of(const std::string& file_name) {
  constexpr size_t kDigits = 6;
  if (!file_name.starts_with("run-") || file_name.size() < 4 + kDigits) return std::nullopt;
  SpoolRunName run;
  std::string rest = file_name.substr(4 + kDigits);
  if (rest.ends_with(".prn")) {
    run.handed_over = true;
    rest.resize(rest.size() - 4);
  } else if (rest.ends_with(".part")) {
    rest.resize(rest.size() - 5);
  } else {
    return std::nullopt;
  }
  for (size_t i = 4; i < 4 + kDigits; ++i) {
    if (file_name[i] < '0' || file_name[i] > '9') return std::nullopt;
    run.number = run.number * 10 + static_cast<uint32_t>(file_name[i] - '0');
  }
  if (!rest.empty() && rest[0] != '-') return std::nullopt;
  if (!rest.empty()) run.title = rest.substr(1);
  return run;
}

// A DOS name holds no path separator; a title is cut to what the machine keeps of it and to
// the characters that can stand in a host file name.
void PrinterPort::set_next_title(const std::string& title) {
  if (fd_ >= 0) return;
  title_.clear();
  for (char c : title) {
    if (title_.size() + 1 >= static_cast<size_t>(kPrintTitleBytes)) break;
    title_.push_back(c == '/' || static_cast<unsigned char>(c) < ' ' ? '_' : c);
  }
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
    // The launcher resolved the path's links when it chose it; a link put in its place later
    // (a poster named like the print file, made a link into another folder) is not followed.
    fd_ = open(printer.path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    return fd_ >= 0;
  }
  const int folder = open(printer.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (folder < 0) return false;
  const uint32_t run = ++printer.runs_begun;
  fd_ = openat(folder, spool_run_name(run, title_, false).c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  const int error = errno;
  close(folder);
  errno = error;
  if (fd_ >= 0) run_ = run;
  return fd_ >= 0;
}

// The launcher hears of the first refusal of a run, to tell the person; the program hears of
// every one through the status.
void PrinterPort::sink_refused(int error) {
  if (refusal_told_) return;
  refusal_told_ = true;
  PrinterState& printer = machine_.printer;
  printer.sink_errno = error;
  printer.sink_failures.fetch_add(1);
  printer.runs_handed_over.fetch_add(1);
  futex_wake_all(printer.runs_handed_over);
}

// Every character goes to the host at once, without a buffer of ours: a program that crashes
// has lost nothing that it printed.
uint8_t PrinterPort::print_character(uint8_t code) {
  PrinterState& printer = machine_.printer;
  if (printer.sink == PrinterSink::none) return kPrinterTimedOut;
  if (printer.fault != PrinterFault::none && printer.accepted >= printer.fault_after) {
    return fault_status(printer.fault);
  }
  if (fd_ < 0 && !open_sink()) {
    sink_refused(errno);
    return kPrinterIoError;
  }
  ssize_t written = 0;
  do {
    written = write(fd_, &code, 1);
  } while (written < 0 && errno == EINTR);
  if (written != 1) {
    sink_refused(written < 0 ? errno : ENOSPC);
    return kPrinterIoError;
  }
  ++printer.accepted;
  return kPrinterReady;
}

void PrinterPort::end_run() {
  const bool refused = refusal_told_;
  refusal_told_ = false;
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  PrinterState& printer = machine_.printer;
  if (run_ == 0) {
    // A run the file refused has been told as that, not as printed.
    if (!refused) {
      std::snprintf(printer.file_run_title, sizeof printer.file_run_title, "%s", title_.c_str());
      printer.file_runs_ended.fetch_add(1);
    }
  } else {
    const int folder = open(printer.path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (folder >= 0) {
      // A run that cannot be renamed stays a ".part" file, which the launcher passes on at its
      // end as well: nothing printed is dropped.
      renameat(folder, spool_run_name(run_, title_, false).c_str(), folder,
               spool_run_name(run_, title_, true).c_str());
      close(folder);
    }
  }
  run_ = 0;
  printer.runs_handed_over.fetch_add(1);
  futex_wake_all(printer.runs_handed_over);
}

}  // namespace pq
