#include "monitor/terminal/terminal_layout.h"

#include "monitor/typed_text.h"

namespace pq {
namespace {

bool row_is_blank(const TerminalPicture& picture, int row) {
  for (int column = 0; column < picture.size.columns; ++column) {
    if (picture.at(column, row) != U' ') return false;
  }
  return true;
}

std::optional<FrameCursor> cursor_place(const VideoState& video, TerminalView view) {
  if (!video.cursor_shown) return std::nullopt;
  // The state lives in memory the programs write; a cursor outside the grid shows nowhere.
  const int columns = picture_size(video.mode, TerminalView::reduced).columns;
  if (video.cursor_row < 1 || video.cursor_row > kTextRows) return std::nullopt;
  if (video.cursor_column < 1 || video.cursor_column > columns) return std::nullopt;
  const TerminalSize origin = cell_origin(video.mode, view, video.cursor_row - 1, video.cursor_column - 1);
  return FrameCursor{origin.columns, origin.rows, video.cursor_insert != 0};
}

}  // namespace

std::optional<int> status_row(const TerminalPicture& picture, TerminalSize terminal,
                              TerminalView view) {
  if (terminal.rows < 1) return std::nullopt;
  if (terminal.rows > picture.size.rows) return picture.size.rows;
  if (view == TerminalView::clipped) return terminal.rows - 1;
  if (row_is_blank(picture, terminal.rows - 1)) return terminal.rows - 1;
  return std::nullopt;
}

TerminalFrame compose_frame(const VideoState& video, const TerminalPicture& picture,
                            TerminalView view, TerminalSize terminal, const std::string& status) {
  TerminalFrame frame;
  frame.size = terminal;
  frame.cells.assign(static_cast<size_t>(terminal.columns) * terminal.rows, FrameCell{});
  for (int row = 0; row < terminal.rows && row < picture.size.rows; ++row) {
    for (int column = 0; column < terminal.columns && column < picture.size.columns; ++column) {
      frame.cells[static_cast<size_t>(row) * terminal.columns + column].character = picture.at(column, row);
    }
  }
  const std::optional<int> status_at = status_row(picture, terminal, view);
  if (status_at) {
    const std::vector<char32_t> text = decode_utf8(status);
    for (int column = 0; column < terminal.columns; ++column) {
      FrameCell& cell = frame.cells[static_cast<size_t>(*status_at) * terminal.columns + column];
      cell.character = column < static_cast<int>(text.size()) ? text[column] : U' ';
      cell.highlighted = column < static_cast<int>(text.size());
    }
  }
  frame.cursor = cursor_place(video, view);
  if (frame.cursor && (frame.cursor->column >= terminal.columns || frame.cursor->row >= terminal.rows ||
                       frame.cursor->row == status_at)) {
    frame.cursor.reset();
  }
  return frame;
}

}  // namespace pq
