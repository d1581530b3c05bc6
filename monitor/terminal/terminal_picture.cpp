/*
 * Turns the machine's video state into rows of Unicode characters for a terminal, with a table of
 * where each text row landed. render_picture sets view, mode and unfolded size first, because both
 * renderers read them back from the picture. The exact renderer fills cells already allocated; the
 * grid renderer builds all text rows, decides which blank ones to drop and appends the rest. Both
 * draw pixels through braille_at, which samples them with any_lit and packs the dots for
 * braille_of. cell_origin reads the row table, so it needs a rendered picture.
 */
#include "monitor/terminal/terminal_picture.h"

#include <algorithm>

#include "machine/character_rom.h"
#include "machine/video_modes.h"
#include "monitor/screen_cells.h"

namespace pq {
namespace {

constexpr int kDotsAcross = 2;
constexpr int kDotsDown = 4;
constexpr int kCellPixels = 8;
// The last two text rows shown together in one terminal row.
constexpr int kSharedRow = kTextRows - 2;

// Whether the screen shows the pixel at x, y lit: in a text mode, the glyph's pixel.
bool lit(const VideoState& video, VideoMode mode, int x, int y) {
  if (is_graphics_mode(mode)) return video.pixels[y][x] != 0;
  const uint8_t code = video.cells[y / kCellPixels][x / kCellPixels];
  // Bit 7 of a glyph row is its leftmost pixel, hence the reversed shift: x = 10, y = 9 lies in
  // cell row 1, column 1, and reads bit 7 - 2 = 5 of glyph row 1.
  return ((kCharacterRom[code][y % kCellPixels] >> (kCellPixels - 1 - x % kCellPixels)) & 1u) != 0;
}

// The rectangle must lie within the screen, as neither this nor lit checks bounds.
bool any_lit(const VideoState& video, VideoMode mode, int x, int y, int width, int height) {
  for (int py = y; py < y + height; ++py) {
    for (int px = x; px < x + width; ++px) {
      if (lit(video, mode, px, py)) return true;
    }
  }
  return false;
}

// The braille cell whose dots each stand for `scale_x` x `scale_y` pixels from (x, y).
char32_t braille_at(const VideoState& video, VideoMode mode, int x, int y, int scale_x, int scale_y) {
  unsigned dots = 0;
  for (int dy = 0; dy < kDotsDown; ++dy) {
    for (int dx = 0; dx < kDotsAcross; ++dx) {
      if (any_lit(video, mode, x + dx * scale_x, y + dy * scale_y, scale_x, scale_y)) {
        // Dots are numbered row by row, the order braille_of expects: dx = 1, dy = 2 sets bit 5.
        dots |= 1u << (dy * kDotsAcross + dx);
      }
    }
  }
  return braille_of(dots);
}

void render_exact(const VideoState& video, TerminalPicture& picture) {
  for (int row = 0; row < picture.size.rows; ++row) {
    for (int column = 0; column < picture.size.columns; ++column) {
      picture.cells[static_cast<size_t>(row) * picture.size.columns + column] =
          braille_at(video, picture.mode, column * kDotsAcross, row * kDotsDown, 1, 1);
    }
  }
  // An exact cell is 4 pixels tall, so a text row takes two terminal rows: text row 24 begins at
  // 48.
  for (int row = 0; row < kTextRows; ++row) picture.text_row_at[row] = row * (kCellPixels / kDotsDown);
}

using GridRow = std::vector<char32_t>;

// One text row of a grid view: `across` terminal cells a character cell.
GridRow grid_row(const VideoState& video, VideoMode mode, int row, int across) {
  GridRow cells;
  // Pixels to a dot: 8 / (2 * 1) = 4 across in the grid, 8 / (2 * 2) = 2 in the wide view, and 2
  // down in both, so `across` terminal cells cover exactly one character cell.
  const int scale_x = kCellPixels / (kDotsAcross * across);
  const int scale_y = kCellPixels / kDotsDown;
  for (int column = 0; column < text_width_of(mode); ++column) {
    const CellContent cell = cell_content(video, row, column);
    if (cell.shows == CellShows::character && across == 2) {
      const WideForm form = wide_form(cell.code);
      cells.push_back(form.left);
      // Pushed even when it is kRightHalf: a row must hold text width times `across` cells, or
      // TerminalPicture::at would find the wrong cell in later rows.
      cells.push_back(form.right);
    } else if (cell.shows == CellShows::character) {
      cells.push_back(character_of_code(cell.code));
    } else {
      for (int part = 0; part < across; ++part) {
        cells.push_back(cell.shows == CellShows::blank
                            ? U' '
                            : braille_at(video, mode, column * kCellPixels + part * kDotsAcross * scale_x,
                                         row * kCellPixels, scale_x, scale_y));
      }
    }
  }
  return cells;
}

// The last two text rows in one terminal row: every cell as dots twice as tall.
GridRow shared_row(const VideoState& video, VideoMode mode, int across) {
  GridRow cells;
  const int scale_x = kCellPixels / (kDotsAcross * across);
  // 16 / 4 = 4 pixel rows to a dot, so a cell that starts at pixel row 184 reaches down to 199,
  // the bottom of the last text row.
  const int scale_y = 2 * kCellPixels / kDotsDown;
  const int columns = text_width_of(mode) * across;
  for (int column = 0; column < columns; ++column) {
    cells.push_back(braille_at(video, mode, column * kDotsAcross * scale_x, kSharedRow * kCellPixels,
                               scale_x, scale_y));
  }
  return cells;
}

bool is_blank(const GridRow& row) {
  // braille_of gives a space for no dots, so a cell drawn as dots with nothing lit counts as blank
  // too.
  return std::all_of(row.begin(), row.end(), [](char32_t c) { return c == U' '; });
}

// The text row where line input waits, if it does.
int cursor_row(const VideoState& video) {
  // The machine counts cursor rows from 1, the rows here from 0. The -1 equals no row, so a hidden
  // cursor holds none back.
  if (!video.cursor_shown || video.cursor_row < 1 || video.cursor_row > kTextRows) return -1;
  return video.cursor_row - 1;
}

void render_grid(const VideoState& video, TerminalSize terminal, TerminalPicture& picture) {
  const int across = cell_size(picture.view).columns;
  std::array<GridRow, kTextRows> rows;
  for (int row = 0; row < kTextRows; ++row) rows[row] = grid_row(video, picture.mode, row, across);

  std::array<bool, kTextRows> shown;
  shown.fill(true);
  if (picture.view != TerminalView::clipped) {
    const int with_status = kTextRows + 1;
    // Text and status line want 26 rows: a terminal of 25 gives 1 to leave out, one of 24 gives 2.
    // The upper bound keeps a still shorter one from dropping more.
    int to_leave_out = std::clamp(with_status - terminal.rows, 0, with_status - kFewestGridRows);
    const int waiting_row = cursor_row(video);
    for (int row = kTextRows - 1; row >= 0 && to_leave_out > 0; --row) {
      if (row != waiting_row && is_blank(rows[row])) {
        shown[row] = false;
        --to_leave_out;
      }
    }
  }
  const int kept = static_cast<int>(std::count(shown.begin(), shown.end(), true));
  // Too few rows may have been blank. 25 kept rows in a terminal of 24 must share; 24 kept rows
  // already fit.
  const bool share_last_rows = picture.view != TerminalView::clipped && kept > terminal.rows;
  if (share_last_rows) rows[kSharedRow] = shared_row(video, picture.mode, across);

  picture.size.rows = share_last_rows ? kept - 1 : kept;
  picture.cells.clear();
  picture.cells.reserve(static_cast<size_t>(picture.size.columns) * picture.size.rows);
  int at = 0;
  for (int row = 0; row < kTextRows; ++row) {
    if (!shown[row]) {
      picture.text_row_at[row] = -1;
      continue;
    }
    if (share_last_rows && row == kTextRows - 1) {
      // `at` has moved past the shared row, so at - 1 gives both text rows the same terminal row.
      picture.text_row_at[row] = at - 1;
      continue;
    }
    picture.text_row_at[row] = at++;
    picture.cells.insert(picture.cells.end(), rows[row].begin(), rows[row].end());
  }
}

// The fullwidth forms of "!" to "~" follow one another from U+FF01.
constexpr char32_t kFullwidthExclamation = 0xFF01;

// Box characters whose line goes on to the right edge of their cell, and the line that does.
char32_t line_to_the_right(uint8_t code) {
  // Where single and double lines meet, the arm to the right decides: 198 (╞) goes on double, 199
  // (╟) single.
  switch (code) {
    case 192: case 193: case 194: case 195: case 196: case 197: case 199: case 208:
    case 210: case 211: case 214: case 215: case 218:
      return U'─';
    case 198: case 200: case 201: case 202: case 203: case 204: case 205: case 206:
    case 207: case 209: case 212: case 213: case 216:
      return U'═';
    default:
      return U' ';
  }
}

}  // namespace

void render_picture(const VideoState& video, VideoMode mode, TerminalView view, TerminalSize terminal,
                    TerminalPicture& picture) {
  picture.view = view;
  picture.mode = mode;
  // The size before any fold; render_grid keeps the columns and replaces the rows.
  picture.size = picture_size(mode, view);
  if (view == TerminalView::exact) {
    // render_exact writes by index, so the cells must exist first.
    picture.cells.assign(static_cast<size_t>(picture.size.columns) * picture.size.rows, U' ');
    render_exact(video, picture);
  } else {
    render_grid(video, terminal, picture);
  }
}

std::optional<TerminalSize> cell_origin(const TerminalPicture& picture, int row, int column) {
  // The range tests come first because they guard the index into text_row_at; the column is not
  // checked.
  if (row < 0 || row >= kTextRows || picture.text_row_at[row] < 0) return std::nullopt;
  return TerminalSize{column * cell_size(picture.view).columns, picture.text_row_at[row]};
}

char32_t braille_of(unsigned dots) {
  if (dots == 0) return U' ';
  // Unicode numbers the dots down the left column (1, 2, 3), down the right (4, 5, 6), then
  // the bottom row (7, 8): bit n - 1 is dot n.
  static constexpr unsigned kUnicodeBit[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
  unsigned bits = 0;
  for (int dot = 0; dot < 8; ++dot) {
    // Bits 0 and 1, the two top dots, give 0x01 | 0x08 = 0x09, the character U+2809.
    if (dots & (1u << dot)) bits |= kUnicodeBit[dot];
  }
  return static_cast<char32_t>(0x2800 + bits);
}

WideForm wide_form(uint8_t code) {
  if (code == 0 || code == ' ') return {U' ', U' '};
  // 'A' is 65, so 0xFF01 + 32 = 0xFF21, the fullwidth A. TerminalScreen::show writes nothing for
  // the kRightHalf after it.
  if (code > ' ' && code < 127) return {kFullwidthExclamation + (code - '!'), kRightHalf};
  switch (code) {
    case 176: return {U'░', U'░'};
    case 177: return {U'▒', U'▒'};
    case 178: return {U'▓', U'▓'};
    case 219: return {U'█', U'█'};
    case 220: return {U'▄', U'▄'};
    case 221: return {U'█', U' '};  // the left half of the cell
    case 222: return {U' ', U'█'};
    case 223: return {U'▀', U'▀'};
    // 196 gets a second ─ so that a line has no gaps; 179, a vertical line, gets a blank.
    default: return {character_of_code(code), line_to_the_right(code)};
  }
}

}  // namespace pq
