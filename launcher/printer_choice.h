#pragma once
// What the launcher's --printer and --printer-fault say LPT1 is.

#include <cstdint>
#include <optional>
#include <string>

#include "machine/machine_state.h"

namespace pq {

struct PrinterChoice {
  // queue: each print run as text in UTF-8, which CUPS lays out for whatever the printer takes;
  // raw_queue: the run's bytes as they are, for a line printer; pdf: a PDF file for each run.
  enum class Kind { file, queue, raw_queue, pdf, none };
  Kind kind = Kind::none;
  std::string path;   // file: the file everything printed is appended to; pdf: the folder
  std::string queue;  // queue, raw_queue: the CUPS queue; empty for the system's default queue
};

struct PrinterFaultChoice {
  PrinterFault fault = PrinterFault::none;
  uint32_t after = 0;  // characters the port takes before it reports the fault
};

// "file:PATH", "pdf:FOLDER", "lp", "lp:QUEUE", "lp-raw", "lp-raw:QUEUE" or "none"; empty when
// the text is none of these.
std::optional<PrinterChoice> printer_choice_named(const std::string& text);

// "KIND@N", KIND one of timeout, fault, paper, N a whole number; empty when it is not that.
std::optional<PrinterFaultChoice> printer_fault_named(const std::string& text);

}  // namespace pq
