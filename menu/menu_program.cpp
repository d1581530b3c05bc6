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
    // Start: first of all the recovery, so that no error of a menu run drops the user out of
    // the suite.
    case 1:
      con.set_error_trap(kRecoveryLine);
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
    // The frame's sixth row has no fixed content of its own; it holds the byline, the same
    // that the displayer's frame shows. That is a choice, kept so that the two frames agree.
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

    // "2": printing a poster. The name is typed right after the colon; Enter leaves the cursor
    // in column 1 of row 24, where it stays while the poster prints.
    case 29:
      con.move_cursor(23, 35);
      con.print_text("Poster Name :", ItemEnd::stay);
      poster_name = con.read_line("");
      return kPosterOpenLine;
    // One step, so that the recovery knows every failure here by its line: the name empty,
    // malformed or not there, the drive not ready.
    case kPosterOpenLine:
      con.close_files();
      con.open_file(1, poster_name, "I");
      return 31;
    // The print loop. A failure stops it where it is; what was printed stays printed.
    case 31:
      if (con.at_end_of_file(1)) {
        con.close_files();
        con.restart_program();
      }
      poster_line = con.read_file_line(1);
      con.print_on_printer(poster_line);
      return 31;

    // The recovery, told apart by the failing line alone. A poster that cannot be opened starts
    // the menu over at once; a missing program is named, and the typing shows right behind the
    // message; after any other failure (printing) the screen stays as it was.
    case kRecoveryLine:
      if (con.error_line() == kPosterOpenLine) {
        con.close_files();
        con.restart_program();
      }
      if (con.error_line() == kDisplayerStartLine) {
        con.move_cursor(23, 30);
        con.print_text("Poster Displayer Not Found.", ItemEnd::stay);
      }
      if (con.error_line() == kEditorStartLine) {
        con.move_cursor(23, 30);
        con.print_text("Poster Editor Not Found.", ItemEnd::stay);
      }
      return kLastLine;
    // Whatever is typed, Enter starts the menu over; the restart closes the poster too.
    case kLastLine:
      con.read_line("");
      con.restart_program();
  }
  return kPastLastLine;
}

}  // namespace pq::menu
