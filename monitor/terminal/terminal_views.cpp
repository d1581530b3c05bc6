/*
 * Works out how large the machine's screen is in each terminal view and which views a terminal has
 * room for. picture_size scales the text grid by cell_size, view_fits compares the result with the
 * terminal, and views_that_fit filters the mode's order of preference. view_to_show and next_view
 * rebuild that list on each call, so a resize or a mode switch counts at once. Nothing is stored
 * here: the caller keeps the person's choice and passes it in.
 */
#include "monitor/terminal/terminal_views.h"

#include <algorithm>

#include "machine/video_modes.h"

namespace pq {
namespace {

// terminal_picture.cpp has the same three values and places its dots by them; the sizes here must
// agree with what it draws.
constexpr int kDotsAcross = 2;
constexpr int kDotsDown = 4;
constexpr int kCellPixels = 8;

bool fits(TerminalSize picture, TerminalSize terminal) {
  return picture.columns <= terminal.columns && picture.rows <= terminal.rows;
}

// Where the view can show its picture, folded to the fewest rows it allows.
bool view_fits(VideoMode mode, TerminalView view, TerminalSize terminal) {
  TerminalSize needed = picture_size(mode, view);
  switch (view) {
    case TerminalView::exact: return fits(needed, terminal);
    case TerminalView::wide:
      // Doubling is for 40 columns only, which become 80.
      if (text_width_of(mode) != 40) return false;
      [[fallthrough]];
    case TerminalView::grid:
      // Only rows can be folded away; the columns must fit in full.
      needed.rows = kFewestGridRows;
      return fits(needed, terminal);
    case TerminalView::clipped: return false;
  }
  return false;
}

// Graphics first every pixel; a text screen first as characters, widened to 80 columns where
// it is 40 wide.
std::vector<TerminalView> preference(VideoMode mode) {
  if (is_graphics_mode(mode)) return {TerminalView::exact, TerminalView::wide, TerminalView::grid};
  return {TerminalView::wide, TerminalView::grid, TerminalView::exact};
}

}  // namespace

TerminalSize cell_size(TerminalView view) {
  switch (view) {
    case TerminalView::exact: return {kCellPixels / kDotsAcross, kCellPixels / kDotsDown};
    case TerminalView::wide: return {2, 1};
    default: return {1, 1};
  }
}

TerminalSize picture_size(VideoMode mode, TerminalView view) {
  const TerminalSize cell = cell_size(view);
  return {text_width_of(mode) * cell.columns, kTextRows * cell.rows};
}

TerminalSize exact_terminal_size(VideoMode mode) {
  const TerminalSize size = picture_size(mode, TerminalView::exact);
  // The extra row is the status line's: a 40-column mode gives 40 * 4 = 160 columns and 25 * 2 + 1
  // = 51 rows.
  return {size.columns, size.rows + 1};
}

std::vector<TerminalView> views_that_fit(VideoMode mode, TerminalSize terminal) {
  std::vector<TerminalView> views;
  for (TerminalView view : preference(mode)) {
    if (view_fits(mode, view, terminal)) views.push_back(view);
  }
  // Keeps the list from being empty, which the calls of front() below rely on.
  if (views.empty()) views.push_back(TerminalView::clipped);
  return views;
}

TerminalView view_to_show(VideoMode mode, TerminalSize terminal, std::optional<TerminalView> chosen) {
  const std::vector<TerminalView> views = views_that_fit(mode, terminal);
  // A choice that does not fit is passed over, not cleared, so it counts again once the terminal
  // has room.
  if (chosen && std::find(views.begin(), views.end(), *chosen) != views.end()) return *chosen;
  return views.front();
}

TerminalView next_view(VideoMode mode, TerminalSize terminal, TerminalView current) {
  const std::vector<TerminalView> views = views_that_fit(mode, terminal);
  auto at = std::find(views.begin(), views.end(), current);
  // The test for end comes before the increment. The last view wraps round to the first, and a
  // current view that no longer fits starts there too.
  if (at == views.end() || ++at == views.end()) return views.front();
  return *at;
}

std::string view_name(VideoMode mode, TerminalView view) {
  switch (view) {
    case TerminalView::exact: return "exact view";
    case TerminalView::wide: return "80-column view";
    case TerminalView::grid: return std::to_string(text_width_of(mode)) + "-column view";
    case TerminalView::clipped: return "cut off";
  }
  return "";
}

}  // namespace pq
