#pragma once
// PQMENU, the menu of the suite: the title frame, the box of four choices, and the dispatch to
// the displayer, the printing of a poster, the editor, or back to DOS.

#include <memory>

#include "console/program_runner.h"

namespace pq::menu {

// The steps that the recovery tells apart by the line of a failure each lie on a line of their
// own.
inline constexpr int kDisplayerStartLine = 26;  // "1": start PQSHOW.EXE
inline constexpr int kEditorStartLine = 27;     // "3": start PQEDIT.EXE
inline constexpr int kPosterOpenLine = 30;      // close the files, open the poster for input
inline constexpr int kRecoveryLine = 32;        // the error handler's first line
inline constexpr int kLastLine = 33;

class MenuProgram : public Program {
 public:
  explicit MenuProgram(Console& console) : con(console) {}
  int run_line(int line) override;

 private:
  void print_title_row(const Text& left, const Text& middle, const Text& right);
  void print_last_title_row(const Text& left, const Text& middle, const Text& right);
  void print_box_row(int row, const Text& left, const Text& middle, const Text& right);

  Console& con;
  // The program's variables.
  Text key;          // the accepted choice, "1" to "4"
  Text poster_name;  // what the user typed as the poster's file name
  Text poster_line;  // the line of the poster last read
};

std::unique_ptr<Program> make_menu(Console& console);

}  // namespace pq::menu
