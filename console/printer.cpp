#include "console/printer.h"

#include "console/console_error.h"

namespace pq {

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFirstPrinting = 32;

// The status is read in this order, since an out-of-paper printer also sets the I/O error bit.
void raise_for_status(uint8_t status) {
  if ((status & (kPrinterOutOfPaper | kPrinterIoError)) == (kPrinterOutOfPaper | kPrinterIoError)) {
    raise_error(kOutOfPaper);
  }
  if (status & kPrinterIoError) raise_error(kDeviceFault);
  if (status & kPrinterTimedOut) raise_error(kDeviceTimeout);
}

}  // namespace

Printer::Printer(MachineState& machine) : port_(machine), present_(printer_port_present(machine)) {}

void Printer::print_on_printer(const Text& text) { write_to_printer(text, true); }

// A text that does not fit on what is left of the line starts on a new one, unless the line is
// still empty: a text longer than the whole line is broken at the width instead.
void Printer::write_to_printer(const Text& text, bool line_end) {
  if (!present_) raise_error(kDeviceUnavailable);
  if (column_ != 0 && text.length() > kPrinterWidth - column_) send_line_end();
  for (char c : text.bytes()) send(static_cast<uint8_t>(c));
  if (line_end) send_line_end();
}

void Printer::send_line_end() { send(kCarriageReturn); }

// The column moves only for a character the printer took. A carriage return always brings its
// line feed, and a full line is ended before the next character can fall off its edge.
void Printer::send(uint8_t code) {
  raise_for_status(port_.print_character(code));
  if (code == kCarriageReturn) {
    column_ = 0;
    raise_for_status(port_.print_character(kLineFeed));
  } else if (code >= kFirstPrinting) {
    if (++column_ == kPrinterWidth) send_line_end();
  }
}

}  // namespace pq
