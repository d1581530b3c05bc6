#include "editor/editor_program.h"

namespace pq::editor {

// Lines 43 to 47 will save the poster and 48 to 54 load one, once the console has line input
// and disk files; until then S and L go straight back to polling.
int EditorProgram::run_poster_line(int line) {
  if (line >= kSaveLine && line <= kLastLine) return kPollLine;
  return kPastLastLine;
}

}  // namespace pq::editor
