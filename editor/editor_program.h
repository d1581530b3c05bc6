#pragma once
// PQEDIT, the poster editor: the command panel, the cursor that paints one block per move, the
// save and load of poster files, and the way back to the menu.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/program_runner.h"
#include "editor/picture_keeper.h"

namespace pq::editor {

// The canvas the cursor can reach: 133 blocks across, left of the panel, and every pixel row.
inline constexpr int kLastCanvasColumn = 132;
inline constexpr int kLastCanvasRow = 199;

// The lines that a failure can name, and where the parts of the program begin.
inline constexpr int kPollLine = 20;
inline constexpr int kMenuStartLine = 33;
inline constexpr int kFirstClampLine = 35;
inline constexpr int kPaintLine = 39;
inline constexpr int kSaveLine = 43;
inline constexpr int kSaveOpenLine = 44;
inline constexpr int kLoadLine = 48;
inline constexpr int kLoadOpenLine = 49;
inline constexpr int kForeignFileLine = 54;
inline constexpr int kLastLine = 54;

enum class BlockColour { black, white };

class EditorProgram final : public Program {
 public:
  explicit EditorProgram(Console& console) : con(console) {}
  int run_line(int line) override;
  void run_lines(Console& console, int first_line) override { run_lines_of(*this, console, first_line); }
  // The drawing, as a save would write it, into a rescue poster of the drive (rescue_poster.h).
  void keep_work(Console& console) override;

 private:
  int run_drawing_line(int line);
  int run_poster_line(int line);
  // The rows of the poster as S would write them now, rows below the screen left out; none when
  // it holds no white block, so there is nothing to lose.
  std::optional<std::vector<std::string>> drawing();
  int save_row_blocks();
  int load_line_blocks();
  void print_panel_row(int row, const Text& left, const Text& middle, const Text& right);
  void print_panel_text(int row, const Text& middle);
  // The save's and the load's dialogue on row 23; a long name leaves the picture in its place.
  Text ask_for_name(const Text& prompt, int wiped_columns);

  Console& con;
  PictureKeeper picture;
  // The program's variables.
  int cursor_x = 0;
  int cursor_y = 0;  // also the line counter of a load
  BlockColour block_colour = BlockColour::black;
  int max_x = 0;
  int max_y = 0;
  Text key;        // the key last polled
  Text file_name;  // the name typed in a save or load dialogue
  Text file_line;  // the line of a poster last read
  int row = 0;     // the save's loops
  int column = 0;
  int position = 0;  // the load's loop over the characters of a line
};

std::unique_ptr<Program> make_editor(Console& console);

}  // namespace pq::editor
