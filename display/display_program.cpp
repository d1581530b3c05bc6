#include "display/display_program.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "console/box_drawing.h"

namespace pq::display {

namespace {

using namespace box_drawing;

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kCursorLeft = 29;  // moves the cursor back one column and erases nothing
constexpr int kBell = 7;

constexpr int kPosterFile = 1;
constexpr int kNameLength = 8;  // the entry ends by itself at this many characters
constexpr int kNameRow = 22;
constexpr int kNameColumn = 43;
constexpr int kNameBoxIndent = 27;
constexpr int kDirectionBoxColumn = 25;
constexpr int kDirectionBoxInside = 30;

Text vertical() { return char_text(kVertical); }

// The characters that set no pixel, " " first; every other one, "*" first of all, sets one.
// A table by code, since the test runs for every character of a poster.
constexpr std::array<bool, 256> kBlankCharacter = [] {
  std::array<bool, 256> blank{};
  for (unsigned char code : {' ', '.', ':', ';', '-', '\'', '+', '^', ',', '~', '`', '_'}) blank[code] = true;
  return blank;
}();

// A row number beyond the 16-bit range lies far below or right of the screen, where nothing is
// painted anyway; taking it as the last such number paints the same nothing, where the overflow
// of the conversion would end the displayer in the middle of a large file.
int16_t pixel_coordinate(float value) { return nearest_integer(std::min(value, 32767.0f)); }

}  // namespace

std::unique_ptr<Program> make_display(Console& console) {
  return std::make_unique<DisplayProgram>(console);
}

// A row of a box: its pieces in order, the last one ending the line.
void DisplayProgram::print_row(std::initializer_list<Text> pieces) {
  for (auto piece = pieces.begin(); piece != pieces.end(); ++piece) {
    con.print_text(*piece, piece + 1 == pieces.end() ? ItemEnd::line_end : ItemEnd::stay);
  }
}

// The name box starts in column 27; the blanks in front of it clear what the listing left in
// columns 1 to 26 of its rows.
void DisplayProgram::print_name_box_row(std::initializer_list<Text> pieces) {
  con.tab_to_column(kNameBoxIndent);
  print_row(pieces);
}

void DisplayProgram::print_direction_row(int row, std::initializer_list<Text> pieces) {
  con.move_cursor(row, kDirectionBoxColumn);
  print_row(pieces);
}

int DisplayProgram::run_line(int line_number) {
  switch (line_number) {
    // The title frame: four rows of exactly 80 characters each, so the console's wrap takes the
    // cursor to the next row after each; a line end there would open an empty row.
    case 1:
      con.set_error_trap(kHandlerLine);
      con.set_text_width(80);
      con.clear_screen();
      con.print_text(char_text(kTopLeft), ItemEnd::stay);
      con.print_text(repeat_char(78, kHorizontal), ItemEnd::stay);
      con.print_text(char_text(kTopRight), ItemEnd::stay);
      con.print_text(vertical(), ItemEnd::stay);
      con.print_text(repeat_char(32, ' '), ItemEnd::stay);
      con.print_text("Pixelquilter.", ItemEnd::stay);
      con.print_text(repeat_char(33, ' '), ItemEnd::stay);
      con.print_text(vertical(), ItemEnd::stay);
      con.print_text(vertical(), ItemEnd::stay);
      con.print_text(repeat_char(26, ' '), ItemEnd::stay);
      con.print_text("By, Mr. Arlo J. Penhallow.", ItemEnd::stay);
      con.print_text(repeat_char(26, ' '), ItemEnd::stay);
      con.print_text(vertical(), ItemEnd::stay);
      con.print_text(char_text(kBottomLeft), ItemEnd::stay);
      con.print_text(repeat_char(78, kHorizontal), ItemEnd::stay);
      return 2;
    case 2:
      con.print_text(char_text(kBottomRight), ItemEnd::stay);
      con.tab_to_column(26);
      con.print_text("Type EXIT to return to Menu.", ItemEnd::line_end);
      con.print_text("", ItemEnd::line_end);
      return kListingLine;

    // The poster files from row 7 on, then the name box on rows 21 to 23 wherever the listing
    // ended. With no poster file at all the listing fails and the handler says so.
    case kListingLine:
      con.list_files("*.PIC");
      con.move_cursor(21, 1);
      print_name_box_row({char_text(kTopLeft), repeat_char(25, kHorizontal), char_text(kTopRight)});
      print_name_box_row({vertical(), " Picture Name :", repeat_char(10, ' '), vertical()});
      print_name_box_row(
          {char_text(kBottomLeft), repeat_char(25, kHorizontal), char_text(kBottomRight)});
      return kNameStartLine;
    case kNameStartLine:
      con.move_cursor(kNameRow, kNameColumn);
      picture_name = "";
      return kKeystrokeLine;
    case kKeystrokeLine:
      return keystroke_cycle();
    case kExitTestLine:
      if (picture_name == "EXIT" || picture_name == "exit") con.start_program("PQMENU.EXE");
      return kDirectionBoxLine;

    // The direction box, rows 1 to 8 from column 25.
    case kDirectionBoxLine:
      picture_name = picture_name + ".PIC";
      con.clear_screen();
      print_direction_row(
          1, {char_text(kTopLeft), repeat_char(kDirectionBoxInside, kHorizontal), char_text(kTopRight)});
      print_direction_row(2, {vertical(), "  Pick the direction of print ", vertical()});
      return 8;
    case 8:
      print_direction_row(3, {vertical(), repeat_char(kDirectionBoxInside, ' '), vertical()});
      print_direction_row(4, {vertical(), "  1     -     Vertical        ", vertical()});
      print_direction_row(5, {vertical(), "  2     -     Horizontal      ", vertical()});
      print_direction_row(6, {vertical(), repeat_char(kDirectionBoxInside, ' '), vertical()});
      return 9;
    case 9:
      print_direction_row(7, {vertical(), "    Enter your selection :    ", vertical()});
      print_direction_row(8, {char_text(kBottomLeft), repeat_char(kDirectionBoxInside, kHorizontal),
                              char_text(kBottomRight)});
      return kDirectionKeyLine;
    // Any key but the two digits is dropped without a sound or a mark, the keys left over from
    // the name entry among them.
    case kDirectionKeyLine:
      keystroke = con.poll_key();
      if (keystroke == "1") {
        direction = 1;
        return kPosterOpenLine;
      }
      if (keystroke == "2") {
        direction = 2;
        return kPosterOpenLine;
      }
      return kDirectionKeyLine;

    // The drawing, one pixel per character that is not a blank one, on the 320 x 200 screen.
    case kPosterOpenLine:
      con.clear_screen();
      con.set_screen_mode(1);
      con.hide_key_line();
      con.close_files();
      con.open_file(kPosterFile, picture_name, "I");
      return kReadLine;
    // An empty line is neither drawn nor counted. The file is read to its end whatever its size:
    // one line at a time, nothing of it kept.
    case kReadLine:
      if (con.at_end_of_file(kPosterFile)) return kSpaceBarLine;
      line = con.read_file_line(kPosterFile);
      if (text_length(line) == 0) return kReadLine;
      return kVerticalLine;
    case kVerticalLine:
      row_number = real_sum(row_number, 1);
      if (direction == 2) return kHorizontalLine;
      return draw_line(kVerticalPixelLine, Direction::upright);

    // Only the space bar starts over; the picture stays on the screen into the next pass.
    case kSpaceBarLine:
      key_after_drawing = con.poll_key();
      if (key_after_drawing == " ") con.restart_program();
      return kSpaceBarLine;

    case kHandlerLine:
      return handle_error();

    case kHorizontalLine:
      return draw_line(kHorizontalPixelLine, Direction::turned);
  }
  return kPastLastLine;
}

// One cycle: the length test first, then at most one key. Every test compares whole texts, so a
// key of two characters (code 0 and a scan code) is appended and echoed like any other.
int DisplayProgram::keystroke_cycle() {
  if (text_length(picture_name) == kNameLength) return kExitTestLine;
  keystroke = con.poll_key();
  if (keystroke.empty()) return kKeystrokeLine;
  // A full stop ends the entry without the EXIT test and is neither kept nor shown.
  if (keystroke == ".") return kDirectionBoxLine;
  if (keystroke == char_text(kEnter)) return kExitTestLine;
  if (keystroke == char_text(kBackspace)) {
    // On an empty name this asks for -1 characters: error 5, which the handler answers with a
    // beep. The character left behind stays on the screen until it is typed over.
    picture_name = left_part(picture_name, text_length(picture_name) - 1);
    con.print_text(char_text(kCursorLeft), ItemEnd::stay);
    return kKeystrokeLine;
  }
  picture_name = picture_name + keystroke;
  con.print_text(keystroke, ItemEnd::stay);
  return kKeystrokeLine;
}

// The character loop of line 13 or 18 over the line, with the character test of lines 21 to 23
// and the next-character step of line 15 or 20 run straight through: none of them can fail, so
// no error can tell whether they ran as lines of their own. The painting is the pixel line's
// (14 or 19), which is the line a failure of it would name. The row is converted once for the
// line, the character position needs no conversion (it never passes 255), and a row off the
// screen cannot be painted on, so its characters are not looked at.
int DisplayProgram::draw_line(int pixel_line, Direction way) {
  con.set_current_line(pixel_line);
  const std::string& codes = line.bytes();
  const int length = static_cast<int>(codes.size());
  const int16_t row = pixel_coordinate(row_number);
  // Turned, the row is a column, which the widest screen has 640 of.
  const bool row_on_screen =
      row >= 0 && (way == Direction::upright ? row < kPixelRows : row < kMaxPixelColumns);
  if (row_on_screen) {
    for (int position = 1; position <= length; ++position) {
      if (kBlankCharacter[static_cast<uint8_t>(codes[static_cast<size_t>(position - 1)])]) continue;
      if (way == Direction::upright) {
        con.set_pixel(position, row);
      } else {
        con.set_pixel(row, position);
      }
    }
  }
  // Where the loop leaves its variables when it has taken the line's last character.
  blank_flag = kBlankCharacter[static_cast<uint8_t>(codes.back())] ? 1 : 0;
  character_position = length + 1;
  return kReadLine;
}

// The handler decides by the failing line alone.
int DisplayProgram::handle_error() {
  const int failed_line = con.error_line();
  // The screen is in mode 1 here, 40 columns wide: the open comes right after the switch.
  if (failed_line == kPosterOpenLine) wait_for_enter_and_start_over(23, 14, "File not found.");
  if (failed_line == kListingLine) wait_for_enter_and_start_over(23, 28, "No Pictures Found.");
  if (failed_line == kKeystrokeLine) {
    // Backspace on an empty name: the entry begins again in the first column of the field, and
    // what stands there from earlier typing is typed over.
    con.move_cursor(kNameRow, kNameColumn);
    picture_name = "";
    con.print_text(char_text(kBell), ItemEnd::stay);
    con.resume_at(kKeystrokeLine);
  }
  con.print_number(con.error_number(), ItemEnd::next_zone);
  con.print_number(con.error_line(), ItemEnd::line_end);
  con.end_program();
}

// The line typed is only an acknowledgement and is never looked at.
void DisplayProgram::wait_for_enter_and_start_over(int row, int column, const Text& message) {
  con.move_cursor(row, column);
  con.print_text(message, ItemEnd::line_end);
  keystroke = con.read_line("");
  con.restart_program();
}

}  // namespace pq::display
