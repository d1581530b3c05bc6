#pragma once
// The console services as one program sees them: the screen and keyboard, line input, the
// control of the program's life, the printer and the disk files. A program holds one Console
// and calls nothing else.

#include "console/console_error.h"
#include "console/disk_files.h"
#include "console/line_input.h"
#include "console/printer.h"
#include "console/program_control.h"
#include "console/screen.h"
#include "console/text.h"

namespace pq {

class Console : public Screen,
                public LineInput,
                public ProgramControl,
                public Printer,
                public DiskFiles {
 public:
  // A start of another program and every end hand the print run over, as a restart does.
  explicit Console(MachineState& machine)
      : Screen(machine),
        LineInput(static_cast<Screen&>(*this)),
        ProgramControl(static_cast<Screen&>(*this)),
        Printer(machine),
        DiskFiles(static_cast<Screen&>(*this), static_cast<Printer&>(*this)) {
    // Every end of a program closes its files: a restart, a start, an end, an untrapped error.
    set_file_closer([this] { close_files_quietly(); });
    set_device_shutdown([this] { end_print_run(); });
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
};

}  // namespace pq
