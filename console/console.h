#pragma once
// The console services as one program sees them: the screen and keyboard, and the control of
// the program's life, the disk files. A program holds one Console and calls nothing else.

#include "console/console_error.h"
#include "console/disk_files.h"
#include "console/program_control.h"
#include "console/screen.h"
#include "console/text.h"

namespace pq {

class Console : public Screen, public ProgramControl, public DiskFiles {
 public:
  explicit Console(MachineState& machine)
      : Screen(machine), ProgramControl(static_cast<Screen&>(*this)), DiskFiles(static_cast<Screen&>(*this)) {
    // Every end of a program closes its files: a restart, a start, an end, an untrapped error.
    set_file_closer([this] { close_files_quietly(); });
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
};

}  // namespace pq
