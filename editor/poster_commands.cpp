#include "editor/editor_program.h"

namespace pq::editor {

namespace {

// The dialogue's place: row 23 from column 20, under the panel and right of the canvas.
constexpr int kDialogueRow = 23;
constexpr int kDialogueColumn = 20;
constexpr int kPosterFile = 1;

}  // namespace

// The dialogue on row 23: the prompt, the name typed after it, and then as many blanks from
// column 20 as wipe the prompt and the start of the name. From column 40 on the name goes on in
// row 24, and the wrap past row 24 and the line end after Enter scroll rows 1 to 24 up. What the
// rows held before is put back, so a long name is taken whole and the picture stays where it
// was drawn.
Text EditorProgram::ask_for_name(const Text& prompt, int wiped_columns) {
  con.move_cursor(kDialogueRow, kDialogueColumn);
  picture.keep(con);
  Text name = con.read_line(prompt);
  picture.put_back(con);
  con.move_cursor(kDialogueRow, kDialogueColumn);
  con.print_text(repeat_char(wiped_columns, ' '), ItemEnd::stay);
  return name;
}

int EditorProgram::run_poster_line(int line) {
  switch (line) {
    // Save: the name, then the rows 0 to max_y of columns 0 to max_x as "*" and " ", read back
    // from the screen.
    case kSaveLine:
      file_name = ask_for_name("Filename ", 21);
      return kSaveOpenLine;
    case kSaveOpenLine:
      con.close_files();
      con.open_file(kPosterFile, file_name, "O");
      row = 0;
      return 45;
    case 45:
      con.move_cursor(kDialogueRow, kDialogueColumn);
      con.print_text("Line =", ItemEnd::stay);
      con.print_number(static_cast<float>(row), ItemEnd::stay);
      column = 0;
      return 46;
    case 46: {
      // Rows below the screen have no pixel (-1); no white block stands there.
      const int colour = con.pixel_at(nearest_integer(column), nearest_integer(row));
      con.write_file(kPosterFile, colour > 0 ? "*" : " ", false);
      return 47;
    }
    case 47:
      if (++column <= max_x) return 46;
      con.write_file(kPosterFile, "", true);
      if (++row <= max_y) return 45;
      con.close_files();
      return kPollLine;

    // Load: line k of the file painted on row k, character i on column i, over what the screen
    // holds.
    case kLoadLine:
      file_name = ask_for_name("Filename :", 20);
      return kLoadOpenLine;
    case kLoadOpenLine:
      con.close_files();
      con.open_file(kPosterFile, file_name, "I");
      cursor_y = 0;
      return 50;
    case 50:
      if (con.at_end_of_file(kPosterFile)) {
        con.close_files();
        return kPollLine;
      }
      return 51;
    case 51:
      cursor_y = cursor_y + 1;
      max_y = cursor_y;
      file_line = con.read_file_line(kPosterFile);
      position = 1;
      return position <= text_length(file_line) ? 52 : 53;
    case 52: {
      const Text block = middle_part(file_line, position, 1);
      if (block == "*") {
        con.set_pixel(position, nearest_integer(cursor_y));
      } else if (block == " ") {
        con.clear_pixel(position, nearest_integer(cursor_y));
      } else {
        return kForeignFileLine;
      }
      return 53;
    }
    case 53:
      if (position < text_length(file_line)) {
        ++position;
        return 52;
      }
      if (text_length(file_line) > max_x) max_x = text_length(file_line);
      return 50;

    // A file with any other character than "*" and " ": say so, wait for Enter, start afresh.
    case kForeignFileLine:
      con.clear_screen();
      con.print_text("Poster not made with Pixelquilter.", ItemEnd::line_end);
      con.read_line("");
      con.restart_program();
  }
  return kPastLastLine;
}

}  // namespace pq::editor
