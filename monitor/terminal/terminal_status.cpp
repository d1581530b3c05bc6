#include "monitor/terminal/terminal_status.h"

#include <algorithm>
#include <vector>

#include "monitor/typed_text.h"

namespace pq {
namespace {

std::string size_text(TerminalSize size) {
  return std::to_string(size.columns) + " x " + std::to_string(size.rows);
}

// Where the view leaves something out, the terminal size that shows every pixel.
std::string view_hint(VideoMode mode, TerminalView view) {
  if (view == TerminalView::exact) return "";
  if (view == TerminalView::clipped) {
    const TerminalSize grid = picture_size(mode, TerminalView::grid);
    return " (" + size_text({grid.columns, kFewestGridRows}) + " shows it all)";
  }
  return ", exact at " + size_text(exact_terminal_size(mode));
}

size_t characters_in(const std::string& text) { return decode_utf8(text).size(); }

struct Piece {
  std::string text;
  int rank;  // 0 is kept first
};

}  // namespace

std::string status_text(const StatusFacts& facts, int width) {
  std::vector<Piece> pieces;
  if (facts.programs_ended) {
    pieces.push_back({"the programs have ended: any key leaves", 0});
  } else {
    if (!facts.notice.empty()) pieces.push_back({facts.notice, 0});
    if (facts.demonstrating) pieces.push_back({"demonstration playing", 1});
    pieces.push_back({view_name(facts.mode, facts.view), 2});
    pieces.push_back({view_hint(facts.mode, facts.view), 6});
    if (facts.several_views) pieces.push_back({std::string(kTerminalViewKey) + ": view", 5});
    pieces.push_back({std::string(kTerminalBreakKey) + ": Ctrl+Break", 4});
    pieces.push_back({std::string(kTerminalLeaveKey) + ": leave", 3});
  }
  // A first piece longer than the whole line is cut to it, and nothing else is said.
  const std::vector<char32_t> first = decode_utf8(pieces.front().text);
  if (first.size() > static_cast<size_t>(std::max(width, 0))) {
    std::string cut;
    for (int i = 0; i < width; ++i) append_utf8(cut, first[static_cast<size_t>(i)]);
    return cut;
  }
  // The hint belongs to the view's name: no separator between them.
  std::vector<bool> kept(pieces.size(), false);
  size_t used = 0;
  for (int rank = 0; rank <= 6; ++rank) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (pieces[i].rank != rank || pieces[i].text.empty()) continue;
      const bool is_hint = pieces[i].rank == 6;
      if (is_hint && (i == 0 || !kept[i - 1])) continue;
      const size_t cost = characters_in(pieces[i].text) + (is_hint || used == 0 ? 0 : 2);
      if (used + cost > static_cast<size_t>(width)) continue;
      kept[i] = true;
      used += cost;
    }
  }
  std::string line;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!kept[i]) continue;
    if (!line.empty() && pieces[i].rank != 6) line += "  ";
    line += pieces[i].text;
  }
  return line;
}

}  // namespace pq
