#pragma once
// Screen dumps of the headless monitor: what the screen shows as text, the pixel grid as a
// picture, and the machine's mode, cursor and beep counts.

#include <filesystem>
#include <string>

#include "machine/machine_state.h"

namespace pq {

// The 25 rows as UTF-8 text, each exactly as wide as the text grid and ended by LF. A graphics
// cell shows the character whose glyph its 64 pixels are ("¤" when no glyph is).
std::string dump_text(const MachineState& machine);

// The pixel grid as a plain PBM (P1): 1 for every colour but the background. Graphics modes only.
std::string dump_pbm(const MachineState& machine);

// mode, width, cursor and the speaker's counts as key=value lines.
std::string dump_info(const MachineState& machine);

// Writes NAME.txt, NAME.info and, in a graphics mode, NAME.pbm into `folder`; a NAME.pbm left
// from an earlier dump of the same name in a graphics mode is removed in a text mode, so that
// the folder never shows a picture the screen did not have. False with `error` set on failure.
bool write_dump(const MachineState& machine, const std::filesystem::path& folder,
                const std::string& name, std::string* error);

}  // namespace pq
