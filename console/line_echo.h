#pragma once
// Where the characters of one line input stand on the screen. The input begins at the cursor
// and runs on row by row as the write rule wraps it; a row it needs below row 24 scrolls the text
// area, and the rows it already holds move up with the rest (row 25 stays where it is).

#include <string>
#include <vector>

namespace pq {

class Screen;

class LineEcho {
 public:
  // The input begins at the cursor as it stands now.
  explicit LineEcho(Screen& screen);

  // Draws line[from] onwards into its cells, and blanks the cells of the characters up to
  // `shown_length` that the line no longer has. The cell behind the last character is made ready
  // as well, since the write rule moves on at once from the last column, scrolling if it must.
  void show(const std::string& line, int from, int shown_length);
  // The text cursor onto the cell of the character at `index` (the line's length: behind it).
  void put_cursor_at(int index);
  // The screen column (from 1) of the character at `index`.
  int column_of(int index) const;

 private:
  struct Cell {
    int row;
    int column;
  };
  Cell cell_of(int index);
  void add_row();

  Screen& screen_;
  int start_column_;
  // The screen row of each of the input's rows, the first one the row where it began.
  std::vector<int> rows_;
};

}  // namespace pq
