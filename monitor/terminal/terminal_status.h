#pragma once
// What the terminal's status line says: a notice while one shows (what became of a print run or
// a dump), that a demonstration plays, the view and where the exact one would fit, and the
// monitor's own keys. It says as much as the terminal's width has room for, the most needed
// first.

#include <string>

#include "machine/machine_state.h"
#include "monitor/terminal/terminal_views.h"

namespace pq {

struct StatusFacts {
  VideoMode mode = VideoMode::text80;
  TerminalView view = TerminalView::grid;
  bool several_views = false;  // the view key has another view to show
  bool programs_ended = false;
  bool demonstrating = false;
  std::string notice;  // empty for none
};

// At most `width` characters.
std::string status_text(const StatusFacts& facts, int width);

// The monitor's own keys, named on the status line and in --help. None is a key of the PC's
// keyboard that the programs could read: terminals send no Ctrl+Break, and the BIOS's plain
// keyboard read gives nothing for F11, F12 and their Shift forms.
inline constexpr const char* kTerminalBreakKey = "F11";
inline constexpr const char* kTerminalLeaveKey = "F12";
inline constexpr const char* kTerminalViewKey = "Shift+F11";
inline constexpr const char* kTerminalDumpKey = "Shift+F12";

}  // namespace pq
