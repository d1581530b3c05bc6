#include "console/line_echo.h"

#include <algorithm>

#include "console/screen.h"
#include "console/video_memory.h"

namespace pq {

LineEcho::LineEcho(Screen& screen)
    : screen_(screen), start_column_(screen.cursor_column()), rows_{screen.cursor_row()} {}

void LineEcho::show(const std::string& line, int from, int shown_length) {
  const int length = static_cast<int>(line.size());
  VideoState& video = screen_.machine().video;
  for (int index = from; index < std::max(length, shown_length); ++index) {
    Cell cell = cell_of(index);
    uint8_t code = index < length ? static_cast<uint8_t>(line[static_cast<size_t>(index)]) : ' ';
    // Drawn as its glyph whatever the code: a typed Ctrl+G is a character of the line, and the
    // cell shows it instead of beeping and leaving the echo behind the line.
    draw_character(video, cell.row, cell.column, code);
  }
  cell_of(length);
  picture_changed(screen_.machine());
}

void LineEcho::put_cursor_at(int index) {
  Cell cell = cell_of(index);
  screen_.move_cursor(cell.row, cell.column);
}

int LineEcho::column_of(int index) const {
  return (start_column_ - 1 + index) % screen_.text_width() + 1;
}

LineEcho::Cell LineEcho::cell_of(int index) {
  const int offset = start_column_ - 1 + index;
  const size_t row = static_cast<size_t>(offset / screen_.text_width());
  while (rows_.size() <= row) add_row();
  return Cell{rows_[row], offset % screen_.text_width() + 1};
}

void LineEcho::add_row() {
  // The next row is where the write rule goes on from the input's last row.
  const int last = rows_.back();
  screen_.move_cursor(last, 1);
  screen_.end_line();
  if (screen_.cursor_row() <= last) {
    for (int& row : rows_) {
      if (row <= kLastScrollingRow) --row;
    }
  }
  rows_.push_back(screen_.cursor_row());
}

}  // namespace pq
