#include "editor/editor_program.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "console/byte_scans.h"
#include "console/eight_bytes.h"

namespace pq::editor {

namespace {

// The dialogue's place: row 23 from column 20, under the panel and right of the canvas.
constexpr int kDialogueRow = 23;
constexpr int kDialogueColumn = 20;
constexpr int kPosterFile = 1;

using eight_bytes::each;
using eight_bytes::ones_where_not_zero;

// The first pixels of `pixels` as blocks over the blanks of `blocks`, eight a step: a "*" (a
// blank and 10 more) where the colour is not 0.
void pixels_as_blocks(std::span<const uint8_t> pixels, std::string& blocks) {
  const size_t count = std::min(pixels.size(), blocks.size());
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t codes = each(' ') + ones_where_not_zero(eight_bytes::load(pixels.data() + i)) * ('*' - ' ');
    eight_bytes::store(blocks.data() + i, codes);
  }
  for (; i < count; ++i) blocks[i] = pixels[i] != 0 ? '*' : ' ';
}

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
    case 46:
      return save_row_blocks();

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
      con.read_file_line(kPosterFile, file_line);
      position = 1;
      return position <= text_length(file_line) ? 52 : 53;
    case 52:
      return load_line_blocks();
    case 53:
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

// Lines 46 and 47 over the row's columns in one straight loop. The row's pixels are read at
// once, a column beyond the screen's (-1, no pixel) counting as black like a row below it; the
// row's blocks go to the file in one write of line 46 and the line end in line 47, so a record
// that does not fit fails in the line that wrote into it, with the records before it written,
// as when the blocks went one by one.
int EditorProgram::save_row_blocks() {
  const std::span<const uint8_t> pixels = con.pixel_line(nearest_integer(row));
  const size_t first = static_cast<size_t>(column);
  const size_t count = static_cast<size_t>(std::max(max_x - column + 1, 1));
  std::string blocks(count, ' ');
  pixels_as_blocks(pixels.size() > first ? pixels.subspan(first) : std::span<const uint8_t>(), blocks);
  column = std::max(column + 1, max_x + 1);
  con.write_file(kPosterFile, Text(std::move(blocks)), false);
  con.set_current_line(47);
  con.write_file(kPosterFile, "", true);
  if (++row <= max_y) return 45;
  con.close_files();
  return kPollLine;
}

// Lines 52 and 53 over the line's characters in one straight loop: the blocks up to the first
// character that is none are painted in one step of line 52, where a row beyond the 16-bit range
// fails before the first block is painted, as it did block by block; that character makes the
// file a foreign one.
int EditorProgram::load_line_blocks() {
  const std::string& codes = file_line.bytes();
  const size_t first_block = static_cast<size_t>(position - 1);
  const auto* line = reinterpret_cast<const uint8_t*>(codes.data());
  const size_t blocks =
      first_block + byte_scans::leading_bytes_of(line + first_block, codes.size() - first_block, '*', ' ');
  if (blocks > first_block) {
    const int16_t y = nearest_integer(cursor_y);
    con.paint_pixel_run(static_cast<int>(first_block) + 1, y,
                        std::span<const uint8_t>(line + first_block, blocks - first_block), ' ');
  }
  if (blocks < codes.size()) {
    position = static_cast<int>(blocks) + 1;
    return kForeignFileLine;
  }
  position = static_cast<int>(codes.size());
  return 53;
}

}  // namespace pq::editor
