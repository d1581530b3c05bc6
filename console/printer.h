#pragma once
// The printer as a program sees it: lines of text on LPT1, broken at the printer's width of 80,
// each character's status tested as it is sent.

#include <string>

#include "console/text.h"
#include "machine/machine_state.h"
#include "machine/printer_port.h"

namespace pq {

inline constexpr int kPrinterWidth = 80;

class Printer {
 public:
  // Program start: the port is made ready when the machine lists it; one it does not list stays
  // unavailable for the whole run, whatever happens to the machine later.
  explicit Printer(MachineState& machine);

  // The text, then CR LF. Errors 27, 25 and 24 from the status of the character that failed
  // (printing stops there; what went before stays printed), 68 when there is no LPT1.
  void print_on_printer(const Text& text);
  // The same line handling for text written to the device LPT1: opened as a file; the line end
  // only when asked for.
  void write_to_printer(const Text& text, bool line_end);

  bool printer_present() const { return present_; }
  // The column the next character lands in, from 0.
  int printer_column() const { return column_; }
  // The file that what is printed next comes from (its DOS name; empty for none).
  void printing_from(const std::string& name) { port_.set_next_title(name); }
  // Ends the print run: at a restart, a start of another program and every end.
  void end_print_run() { port_.end_run(); }

 private:
  void send(uint8_t code);
  void send_line_end();

  PrinterPort port_;
  bool present_;
  int column_ = 0;
};

}  // namespace pq
