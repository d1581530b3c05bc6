#include "menu/menu_program.h"

#include "console/box_drawing.h"

namespace pq::menu {

namespace {

using namespace box_drawing;

constexpr int kBoxColumn = 25;
constexpr int kBoxInside = 31;

}  // namespace

std::unique_ptr<Program> make_menu(Console& console) { return std::make_unique<MenuProgram>(console); }

// A title row fills all 80 columns, so the console's wrap has already taken the cursor to the
// next row: no line end may follow, or an empty row would open up.
void MenuProgram::print_title_row(const Text& left, const Text& middle, const Text& right) {
  con.print_text(left, ItemEnd::stay);
  con.print_text(middle, ItemEnd::stay);
  con.print_text(right, ItemEnd::stay);
}

void MenuProgram::print_last_title_row(const Text& left, const Text& middle, const Text& right) {
  con.print_text(left, ItemEnd::stay);
  con.print_text(middle, ItemEnd::stay);
  con.print_text(right, ItemEnd::line_end);
}

void MenuProgram::print_box_row(int row, const Text& left, const Text& middle, const Text& right) {
  con.move_cursor(row, kBoxColumn);
  con.print_text(left, ItemEnd::stay);
  con.print_text(middle, ItemEnd::stay);
  con.print_text(right, ItemEnd::line_end);
}

int MenuProgram::run_line(int line) {
  const Text vertical = char_text(kVertical);
  switch (line) {
    // Start. The recovery handler (kRecoveryLine) is installed here together with the printing
    // that it recovers from; until then a failed start ends the menu with the console's message.
    case 1:
      return 2;
    case 2:
      con.hide_key_line();
      con.clear_screen();
      con.set_screen_mode(2);
      return 3;

    // The title frame, rows 1 to 8.
    case 3:
      print_title_row(char_text(kTopLeft), repeat_char(78, kHorizontal), char_text(kTopRight));
      return 4;
    case 4:
      print_title_row(vertical, repeat_char(78, ' '), vertical);
      return 5;
    case 5:
      print_title_row(vertical,
                      repeat_char(21, ' ') + "The Pixelquilter Development System." +
                          repeat_char(21, ' '),
                      vertical);
      return 6;
    case 6:
      print_title_row(vertical,
                      repeat_char(20, ' ') + "^------------------------------------^" +
                          repeat_char(20, ' '),
                      vertical);
      return 7;
    case 7:
      print_title_row(vertical, repeat_char(78, ' '), vertical);
      return 8;
    case 8:
      print_title_row(vertical,
                      repeat_char(26, ' ') + "By, Mr. Arlo J. Penhallow." + repeat_char(26, ' '),
                      vertical);
      return 9;
    case 9:
      print_title_row(vertical, repeat_char(78, ' '), vertical);
      return 10;
    case 10:
      print_last_title_row(char_text(kBottomLeft), repeat_char(78, kHorizontal),
                           char_text(kBottomRight));
      return 11;

    // The choice box, rows 10 to 22 from column 25.
    case 11:
      print_box_row(10, char_text(kTopLeft), repeat_char(kBoxInside, kHorizontal), char_text(kTopRight));
      return 12;
    case 12:
      print_box_row(11, vertical, repeat_char(kBoxInside, ' '), vertical);
      return 13;
    case 13:
      print_box_row(12, vertical, "    Pick the program to run    ", vertical);
      return 14;
    case 14:
      print_box_row(13, vertical, "   ^-----------------------^   ", vertical);
      return 15;
    case 15:
      print_box_row(14, vertical, repeat_char(kBoxInside, ' '), vertical);
      return 16;
    case 16:
      print_box_row(15, vertical, "    1  =  Poster Displayer     ", vertical);
      return 17;
    case 17:
      print_box_row(16, vertical, "    2  =  Print a Poster       ", vertical);
      return 18;
    case 18:
      print_box_row(17, vertical, "    3  =  Poster Editor        ", vertical);
      return 19;
    case 19:
      print_box_row(18, vertical, "    4  =  Exit to Dos          ", vertical);
      return 20;
    case 20:
      print_box_row(19, vertical, repeat_char(kBoxInside, ' '), vertical);
      return 21;
    case 21:
      print_box_row(20, vertical, "    Enter your selection :     ", vertical);
      return 22;
    case 22:
      print_box_row(21, vertical, repeat_char(kBoxInside, ' '), vertical);
      return 23;
    case 23:
      print_box_row(22, char_text(kBottomLeft), repeat_char(kBoxInside, kHorizontal),
                    char_text(kBottomRight));
      return 24;

    // The key loop: any key but the four digits is dropped without a sound or a mark.
    case 24:
      key = con.poll_key();
      if (key == "1" || key == "2" || key == "3" || key == "4") return 25;
      return 24;
    case 25:
      con.move_cursor(20, 53);
      con.print_text(key, ItemEnd::stay);
      return 26;

    // The dispatch, each test on a line of its own.
    case kDisplayerStartLine:
      if (key == "1") con.start_program("PQSHOW.EXE");
      return 27;
    case kEditorStartLine:
      if (key == "3") con.start_program("PQEDIT.EXE");
      return 28;
    case 28:
      if (key == "4") con.end_program();
      return 29;

    // "2": printing a poster. It always ends by starting the menu over, which is all it does
    // until the printing itself is built on lines 29 to 31:
    //   29  "Poster Name :" at row 23, column 35, and the name read after it;
    //   30  (kPosterOpenLine) close the files, open the poster for input as file 1;
    //   31  the print loop: at the end of file 1 close the files and start over, else print
    //       the next line and test again.
    case 29:
      con.restart_program();
    case kPosterOpenLine:
    case 31:
      con.restart_program();

    // The recovery, told apart by the failing line:
    //   32  (kRecoveryLine) the poster open step starts over at once; a failed start of the
    //       displayer or the editor says so at row 23, column 30;
    //   33  a line read as acknowledgement, then the menu starts over.
    case kRecoveryLine:
    case kLastLine:
      con.restart_program();
  }
  return kPastLastLine;
}

}  // namespace pq::menu
