#pragma once
// News for the person that a program's screen cannot show: the launcher shows it where the suite
// is shown (the window's title, the terminal's status line).

#include <string>

#include "machine/machine_state.h"

namespace pq {

// Puts `text` (cut to what the machine holds) into the machine's news and wakes the launcher.
void tell_the_person(MachineState& machine, const std::string& text);

// The news as it stands.
std::string news_for_the_person(const MachineState& machine);

}  // namespace pq
