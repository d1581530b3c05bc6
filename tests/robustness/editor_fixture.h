#pragma once
// A suite program, PQEDIT above all, run in-process on a private machine, its current folder
// (drive C:) a fresh folder, with keys typed one per wait: for the save and load under real
// faults and the prompts under hostile input.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_program.h"
#include "tests/files/disk_fixture.h"
#include "tests/support/program_with_keys.h"

namespace pq::test {

class EditorFixture : public DiskFixture {
 protected:
  // Runs the editor on the keys; gives its exit status, or nothing when it waits for more keys
  // after the last.
  std::optional<int> run_editor(const std::vector<Keystroke>& keys) { return run_editor(con, keys); }
  // On a console of its own, for a machine set up before the program starts.
  static std::optional<int> run_editor(Console& console, const std::vector<Keystroke>& keys) {
    return run_program_with_keys(console, editor::make_editor, keys);
  }

  // Files left open by a program that waits for more keys are closed quietly, as any end of a
  // program closes them, so that a save it had begun leaves nothing half-made behind.
  static std::optional<int> run_program_with_keys(Console& console, const ProgramFactory& program,
                                                  const std::vector<Keystroke>& keys) {
    console.open_console();
    const std::optional<int> status = run_with_keys(console, program, keys);
    if (!status) console.close_files_quietly();
    return status;
  }

  // Whether any row of the screen holds the text.
  bool screen_shows(const std::string& text) const {
    const std::vector<std::string> rows = screen_rows(*machine);
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(text) != std::string::npos; });
  }
};

// A poster of `lines` lines of `length` white blocks, as the editor writes them.
inline std::string stars_poster(int lines, int length) {
  std::string poster;
  for (int i = 0; i < lines; ++i) poster += std::string(static_cast<size_t>(length), '*') + "\r\n";
  return poster + '\x1a';
}

}  // namespace pq::test
