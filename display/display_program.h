#pragma once
// PQSHOW, the poster displayer: the selection screen with its listing of the poster files and
// its keystroke editor, the direction box, the poster drawn one pixel per character upright or
// turned, and the recovery from a missing file, an empty folder and Backspace on no name.

#include <initializer_list>
#include <memory>

#include "console/program_runner.h"

namespace pq::display {

// The lines that the handler tells apart by the line of a failure, and the lines that others
// jump to.
inline constexpr int kListingLine = 3;          // list "*.PIC", then the name box
inline constexpr int kNameStartLine = 4;        // cursor into the typing field, no name yet
inline constexpr int kKeystrokeLine = 5;        // one cycle of the keystroke editor
inline constexpr int kExitTestLine = 6;         // EXIT or exit: start the menu
inline constexpr int kDirectionBoxLine = 7;     // ".PIC" appended, the direction box begins
inline constexpr int kDirectionKeyLine = 10;    // wait for "1" or "2"
inline constexpr int kPosterOpenLine = 11;      // the graphics screen, the poster file opened
inline constexpr int kReadLine = 12;            // end-of-file test, the next non-empty line
inline constexpr int kVerticalLine = 13;        // count the row; the vertical character loop
inline constexpr int kVerticalPixelLine = 14;   // its pixel
inline constexpr int kVerticalNextLine = 15;    // its next character
inline constexpr int kSpaceBarLine = 16;        // the finished picture waits for the space bar
inline constexpr int kHandlerLine = 17;
inline constexpr int kHorizontalLine = 18;      // the horizontal character loop
inline constexpr int kHorizontalPixelLine = 19;
inline constexpr int kHorizontalNextLine = 20;
inline constexpr int kCharacterTestLine = 21;   // is the character a blank one? (21 to 23 run
                                                // inside the character loops)
inline constexpr int kNotBlankLine = 22;
inline constexpr int kBlankLine = 23;

class DisplayProgram final : public Program {
 public:
  explicit DisplayProgram(Console& console) : con(console) {}
  int run_line(int line) override;
  void run_lines(Console& console, int first_line) override { run_lines_of(*this, console, first_line); }

 private:
  // The character loop's two ways: the file's lines across the screen, or turned, lines down.
  enum class Direction { upright, turned };

  void print_row(std::initializer_list<Text> pieces);
  void print_name_box_row(std::initializer_list<Text> pieces);
  void print_direction_row(int row, std::initializer_list<Text> pieces);
  int keystroke_cycle();
  int draw_line(int pixel_line, Direction way);
  int handle_error();
  [[noreturn]] void wait_for_enter_and_start_over(int row, int column, const Text& message);

  Console& con;
  // The program's variables.
  Text picture_name;       // typed in the name box; the poster file's name once ".PIC" is added
  Text keystroke;          // the last key of the name entry or the direction box
  int direction = 0;       // 1 vertical, 2 horizontal
  Text line;               // the poster file's line last read
  float row_number = 0;    // the non-empty lines read so far
  int character_position = 0;
  int blank_flag = 0;
  Text key_after_drawing;  // the last key while the finished picture waits
};

std::unique_ptr<Program> make_display(Console& console);

}  // namespace pq::display
