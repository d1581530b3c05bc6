#include "monitor/terminal/terminal_picture.h"

#include "monitor/screen_cells.h"

namespace pq {
namespace {

constexpr int kDotsAcross = 2;
constexpr int kDotsDown = 4;
// A character cell in the exact view: 8 x 8 pixels are 4 x 2 braille cells.
constexpr int kExactCellColumns = 4;
constexpr int kExactCellRows = 2;

// Block and shade characters are areas of pixels rather than text: in the exact view they keep
// their dots, so that a filled area stays filled instead of showing one block in eight cells.
bool is_area_character(uint8_t code) { return (code >= 176 && code <= 178) || (code >= 219 && code <= 223); }

bool any_pixel(const VideoState& video, int x, int y, int width, int height) {
  for (int py = y; py < y + height; ++py) {
    for (int px = x; px < x + width; ++px) {
      if (video.pixels[py][px] != 0) return true;
    }
  }
  return false;
}

// The braille cell whose dots each stand for `scale_x` x `scale_y` pixels from (x, y).
char32_t braille_at(const VideoState& video, int x, int y, int scale_x, int scale_y) {
  unsigned dots = 0;
  for (int dy = 0; dy < kDotsDown; ++dy) {
    for (int dx = 0; dx < kDotsAcross; ++dx) {
      if (any_pixel(video, x + dx * scale_x, y + dy * scale_y, scale_x, scale_y)) {
        dots |= 1u << (dy * kDotsAcross + dx);
      }
    }
  }
  return braille_of(dots);
}

void render_exact_graphics(const VideoState& video, VideoMode mode, TerminalPicture& picture) {
  const int columns = picture.size.columns;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < text_width_of(mode); ++column) {
      const CellContent cell = cell_content(video, row, column);
      const bool text = cell.shows == CellShows::character && !is_area_character(cell.code);
      for (int ty = 0; ty < kExactCellRows; ++ty) {
        for (int tx = 0; tx < kExactCellColumns; ++tx) {
          const int x = column * kExactCellColumns + tx;
          const int y = row * kExactCellRows + ty;
          char32_t shown = U' ';
          if (text) {
            if (tx == 0 && ty == 0) shown = character_of_code(cell.code);
          } else if (cell.shows != CellShows::blank) {
            shown = braille_at(video, x * kDotsAcross, y * kDotsDown, 1, 1);
          }
          picture.cells[static_cast<size_t>(y) * columns + x] = shown;
        }
      }
    }
  }
}

void render_text_grid(const VideoState& video, TerminalPicture& picture) {
  const int columns = picture.size.columns;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const CellContent cell = cell_content(video, row, column);
      char32_t shown = U' ';
      if (cell.shows == CellShows::character) {
        shown = character_of_code(cell.code);
      } else if (cell.shows == CellShows::pixels) {
        shown = braille_at(video, column * 8, row * 8, 8 / kDotsAcross, 8 / kDotsDown);
      }
      picture.cells[static_cast<size_t>(row) * columns + column] = shown;
    }
  }
}

bool is_exact_graphics(VideoMode mode, TerminalView view) {
  return view == TerminalView::exact && is_graphics_mode(mode);
}

std::string size_text(TerminalSize size) {
  return std::to_string(size.columns) + " x " + std::to_string(size.rows);
}

}  // namespace

TerminalSize picture_size(VideoMode mode, TerminalView view) {
  if (is_exact_graphics(mode, view)) {
    return {pixel_width_of(mode) / kDotsAcross, kPixelRows / kDotsDown};
  }
  return {text_width_of(mode), kTextRows};
}

TerminalSize exact_terminal_size(VideoMode mode) {
  TerminalSize size = picture_size(mode, TerminalView::exact);
  return {size.columns, size.rows + 1};
}

TerminalView choose_view(VideoMode mode, TerminalSize terminal) {
  auto fits = [&](TerminalSize picture) {
    return picture.columns <= terminal.columns && picture.rows <= terminal.rows;
  };
  if (fits(picture_size(mode, TerminalView::exact))) return TerminalView::exact;
  if (fits(picture_size(mode, TerminalView::reduced))) return TerminalView::reduced;
  return TerminalView::clipped;
}

void render_picture(const VideoState& video, TerminalView view, TerminalPicture& picture) {
  // The programs may change the mode while the picture is rendered: it is read once, so that
  // the picture is filled for the size it was made for. A frame torn by the change is drawn
  // again at the next change of the generation.
  const VideoMode mode = video.mode;
  picture.size = picture_size(mode, view);
  picture.cells.assign(static_cast<size_t>(picture.size.columns) * picture.size.rows, U' ');
  if (is_exact_graphics(mode, view)) {
    render_exact_graphics(video, mode, picture);
  } else {
    render_text_grid(video, picture);
  }
}

TerminalSize cell_origin(VideoMode mode, TerminalView view, int row, int column) {
  if (is_exact_graphics(mode, view)) return {column * kExactCellColumns, row * kExactCellRows};
  return {column, row};
}

char32_t braille_of(unsigned dots) {
  if (dots == 0) return U' ';
  // Unicode numbers the dots down the left column (1, 2, 3), down the right (4, 5, 6), then
  // the bottom row (7, 8): bit n - 1 is dot n.
  static constexpr unsigned kUnicodeBit[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
  unsigned bits = 0;
  for (int dot = 0; dot < 8; ++dot) {
    if (dots & (1u << dot)) bits |= kUnicodeBit[dot];
  }
  return static_cast<char32_t>(0x2800 + bits);
}

std::string status_text(VideoMode mode, TerminalView view, bool programs_ended) {
  if (programs_ended) return "the programs have ended: any key leaves";
  std::string shown;
  switch (view) {
    case TerminalView::exact:
      shown = is_graphics_mode(mode) ? "exact view" : "text";
      break;
    case TerminalView::reduced:
      shown = "reduced view (" + size_text(exact_terminal_size(mode)) + " for every pixel)";
      break;
    case TerminalView::clipped:
      shown = "cut off (" + size_text(exact_terminal_size(mode)) + " shows it all)";
      break;
  }
  return shown + "  " + kTerminalBreakKey + ": Ctrl+Break  " + kTerminalLeaveKey + ": leave";
}

}  // namespace pq
