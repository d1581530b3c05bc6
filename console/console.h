#pragma once
// The console services as one program sees them: the screen and keyboard, line input, the
// control of the program's life, and the printer. A program holds one Console and calls nothing
// else.

#include "console/console_error.h"
#include "console/line_input.h"
#include "console/printer.h"
#include "console/program_control.h"
#include "console/screen.h"
#include "console/text.h"

namespace pq {

class Console : public Screen, public LineInput, public ProgramControl, public Printer {
 public:
  // A start of another program and every end hand the print run over, as a restart does.
  explicit Console(MachineState& machine)
      : Screen(machine),
        LineInput(static_cast<Screen&>(*this)),
        ProgramControl(static_cast<Screen&>(*this)),
        Printer(machine) {
    set_device_shutdown([this] { end_print_run(); });
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
};

}  // namespace pq
