#include "editor/editor_program.h"

#include "console/box_drawing.h"

namespace pq::editor {

namespace {

using namespace box_drawing;

// The panel's frame stands in columns 20 to 39 and holds 18 characters a row.
constexpr int kPanelColumn = 20;
constexpr int kPanelInside = 18;

// The move keys in the order they are tested, one program line each from line 21, with their
// steps: down is +1, across to the right is +1.
struct Move {
  const char* key;
  int down;
  int across;
};
constexpr int kFirstMoveLine = 21;
constexpr Move kMoves[] = {{"8", -1, 0}, {"2", 1, 0},  {"4", 0, -1}, {"6", 0, 1},
                           {"7", -1, -1}, {"9", -1, 1}, {"1", 1, -1}, {"3", 1, 1}};

}  // namespace

std::unique_ptr<Program> make_editor(Console& console) {
  return std::make_unique<EditorProgram>(console);
}

void EditorProgram::print_panel_row(int panel_row, const Text& left, const Text& middle,
                                    const Text& right) {
  con.move_cursor(panel_row, kPanelColumn);
  con.print_text(left, ItemEnd::stay);
  con.print_text(middle, ItemEnd::stay);
  con.print_text(right, ItemEnd::line_end);
}

void EditorProgram::print_panel_text(int panel_row, const Text& middle) {
  const Text vertical = char_text(kVertical);
  print_panel_row(panel_row, vertical, middle, vertical);
}

int EditorProgram::run_line(int line) {
  return line < kSaveLine ? run_drawing_line(line) : run_poster_line(line);
}

int EditorProgram::run_drawing_line(int line) {
  const Text blanks = repeat_char(kPanelInside, ' ');
  switch (line) {
    // The screen: 320 x 200 pixels with 40 columns of text.
    case 1:
      con.clear_screen();
      con.hide_key_line();
      con.set_screen_mode(1);
      return 2;

    // The command panel, rows 1 to 22 from column 20. Row 1 is written in two runs: its corner
    // with a line end, then the rest of the row from column 21.
    case 2:
      con.move_cursor(1, kPanelColumn);
      con.print_text(char_text(kTopLeft), ItemEnd::line_end);
      con.move_cursor(1, kPanelColumn + 1);
      con.print_text(repeat_char(kPanelInside, kHorizontal), ItemEnd::stay);
      con.print_text(char_text(kTopRight), ItemEnd::stay);
      return 3;
    case 3:
      print_panel_text(2, "   Pixelquilter   ");
      return 4;
    case 4:
      print_panel_text(3, "        By        ");
      return 5;
    case 5:
      print_panel_text(4, "  Arlo Penhallow  ");
      print_panel_text(5, blanks);
      return 6;
    case 6:
      print_panel_text(6, blanks);
      print_panel_text(7, "     Commands     ");
      return 7;
    case 7:
      print_panel_text(8, blanks);
      print_panel_text(9, " W = White Blocks ");
      return 8;
    case 8:
      print_panel_text(10, " B = Black Blocks ");
      print_panel_text(11, " S = Save Poster  ");
      return 9;
    case 9:
      print_panel_text(12, " L = Load Poster  ");
      return 10;
    case 10:
      print_panel_text(13, " E = Exit to Menu ");
      return 11;

    // The compass rose of the move keys.
    case 11:
      print_panel_text(14, blanks);
      print_panel_text(15, "      7  8  9     ");
      return 12;
    case 12:
      print_panel_text(16, "       \\ | /      ");
      return 13;
    case 13:
      print_panel_text(17, "        \\|/       ");
      return 14;
    case 14:
      print_panel_text(18, "      4--*--6     ");
      return 15;
    case 15:
      print_panel_text(19, "        /|\\       ");
      return 16;
    case 16:
      print_panel_text(20, "       / | \\      ");
      return 17;
    case 17:
      print_panel_text(21, "      1  2  3     ");
      return 18;
    case 18:
      print_panel_row(22, char_text(kBottomLeft), repeat_char(kPanelInside, kHorizontal),
                      char_text(kBottomRight));
      return 19;

    // The cursor starts at the top left corner in white; nothing is painted until it moves.
    case 19:
      cursor_x = 0;
      cursor_y = 0;
      block_colour = BlockColour::white;
      return kPollLine;

    // The key loop. The digits count only as the characters they type: the cursor keys give
    // two-character texts and match none of them.
    case kPollLine:
      key = con.poll_key();
      return key.empty() ? kPollLine : kFirstMoveLine;
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28: {
      const Move& move = kMoves[line - kFirstMoveLine];
      if (key != move.key) return line + 1;
      cursor_y = cursor_y + move.down;
      cursor_x = cursor_x + move.across;
      return kFirstClampLine;
    }

    // The letters, each tested on the same key in turn.
    case 29:
      if (key == "B" || key == "b") block_colour = BlockColour::black;
      return 30;
    case 30:
      if (key == "W" || key == "w") block_colour = BlockColour::white;
      return 31;
    case 31:
      if (key == "S" || key == "s") return kSaveLine;
      return 32;
    case 32:
      if (key == "L" || key == "l") return kLoadLine;
      return kMenuStartLine;
    case kMenuStartLine:
      if (key == "E" || key == "e") con.start_program("PQMENU.EXE");
      return 34;
    case 34:
      return kPollLine;

    // The move: each coordinate clamped to the canvas on its own, so a diagonal move along an
    // edge still goes along it; then the block under the cursor is painted.
    case kFirstClampLine:
      if (cursor_x > kLastCanvasColumn) cursor_x = kLastCanvasColumn;
      return 36;
    case 36:
      if (cursor_x < 0) cursor_x = 0;
      return 37;
    case 37:
      if (cursor_y > kLastCanvasRow) cursor_y = kLastCanvasRow;
      return 38;
    case 38:
      if (cursor_y < 0) cursor_y = 0;
      return kPaintLine;
    case kPaintLine:
      if (block_colour == BlockColour::black) {
        con.clear_pixel(cursor_x, cursor_y);
      } else {
        con.set_pixel(cursor_x, cursor_y);
      }
      return 40;
    case 40:
      if (cursor_y > max_y) max_y = cursor_y;
      return 41;
    case 41:
      if (cursor_x > max_x) max_x = cursor_x;
      return 42;
    case 42:
      return kPollLine;
  }
  return kPastLastLine;
}

}  // namespace pq::editor
