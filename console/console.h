#pragma once
// The console services as one program sees them: the screen and keyboard, line input, and the
// control of the program's life. A program holds one Console and calls nothing else.

#include "console/console_error.h"
#include "console/line_input.h"
#include "console/program_control.h"
#include "console/screen.h"
#include "console/text.h"

namespace pq {

class Console : public Screen, public LineInput, public ProgramControl {
 public:
  explicit Console(MachineState& machine)
      : Screen(machine),
        LineInput(static_cast<Screen&>(*this)),
        ProgramControl(static_cast<Screen&>(*this)) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
};

}  // namespace pq
