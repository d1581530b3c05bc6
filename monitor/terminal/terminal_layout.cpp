/*
 * Builds the full grid of cells for one terminal frame from a rendered picture and a status text.
 * The picture goes in first, then the status line over whichever row status_row picks, and the
 * cursor last, since both the terminal's edges and the status row can hide it. Nothing is kept
 * between calls.
 */
#include "monitor/terminal/terminal_layout.h"

#include "machine/video_modes.h"
#include "monitor/typed_text.h"

namespace pq {
namespace {

bool row_is_blank(const TerminalPicture& picture, int row) {
  for (int column = 0; column < picture.size.columns; ++column) {
    if (picture.at(column, row) != U' ') return false;
  }
  return true;
}

std::optional<FrameCursor> cursor_place(const VideoState& video, const TerminalPicture& picture) {
  if (!video.cursor_shown) return std::nullopt;
  // The state lives in memory the programs write; a cursor outside the grid shows nowhere.
  if (video.cursor_column < 1 || video.cursor_column > text_width_of(picture.mode)) return std::nullopt;
  // The video state counts rows and columns from 1, the picture from 0, and the row goes first.
  const std::optional<TerminalSize> origin = cell_origin(picture, video.cursor_row - 1, video.cursor_column - 1);
  if (!origin) return std::nullopt;
  return FrameCursor{origin->columns, origin->rows, video.cursor_insert != 0};
}

}  // namespace

std::optional<int> status_row(const TerminalPicture& picture, TerminalSize terminal) {
  if (terminal.rows < 1) return std::nullopt;
  // Rows count from 0, so a picture of 25 rows in a terminal of 30 gives 25, the first row below
  // it.
  if (terminal.rows > picture.size.rows) return picture.size.rows;
  if (picture.view == TerminalView::clipped) return terminal.rows - 1;
  // The terminal is no taller than the picture here, so this row lies inside it.
  if (row_is_blank(picture, terminal.rows - 1)) return terminal.rows - 1;
  return std::nullopt;
}

TerminalFrame compose_frame(const VideoState& video, const TerminalPicture& picture,
                            TerminalSize terminal, const std::string& status) {
  TerminalFrame frame;
  frame.size = terminal;
  // Cells the picture does not reach keep this default, a space in the terminal's own colours.
  frame.cells.assign(static_cast<size_t>(terminal.columns) * terminal.rows, FrameCell{});
  const CellStyle screen = is_graphics_mode(picture.mode) ? CellStyle::screen_graphics : CellStyle::screen_text;
  for (int row = 0; row < terminal.rows && row < picture.size.rows; ++row) {
    for (int column = 0; column < terminal.columns && column < picture.size.columns; ++column) {
      char32_t shown = picture.at(column, row);
      // A wide character whose right half the terminal cuts off is not shown at all.
      const bool cut = column + 1 == terminal.columns && column + 1 < picture.size.columns &&
                       picture.at(column + 1, row) == kRightHalf;
      if (cut) shown = U' ';
      frame.cells[static_cast<size_t>(row) * terminal.columns + column] = FrameCell{shown, screen};
    }
  }
  const std::optional<int> status_at = status_row(picture, terminal);
  if (status_at) {
    const std::vector<char32_t> text = decode_utf8(status);
    for (int column = 0; column < terminal.columns; ++column) {
      FrameCell& cell = frame.cells[static_cast<size_t>(*status_at) * terminal.columns + column];
      // One code point fills one cell; text past the last column is dropped, and a short text
      // leaves the rest of the row blank.
      const bool said = column < static_cast<int>(text.size());
      cell = FrameCell{said ? text[column] : U' ', said ? CellStyle::status : CellStyle::outside};
    }
  }
  frame.cursor = cursor_place(video, picture);
  // Without a status row the last comparison is false, as an empty optional equals no number.
  if (frame.cursor && (frame.cursor->column >= terminal.columns || frame.cursor->row >= terminal.rows ||
                       frame.cursor->row == status_at)) {
    frame.cursor.reset();
  }
  return frame;
}

}  // namespace pq
