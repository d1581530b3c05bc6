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

// What the line says, in its order; `need` 0 is kept first when the width is short. A piece
// `attached` to the one before it goes with it, without the separator.
struct Piece {
  std::string text;
  int need;
  bool attached = false;
};

constexpr int kNeedNotice = 0, kNeedDemonstration = 1, kNeedView = 2, kNeedLeaveKey = 3,
              kNeedBreakKey = 4, kNeedViewKey = 5, kNeedHint = 6;

}  // namespace

std::string status_text(const StatusFacts& facts, int width) {
  std::vector<Piece> pieces;
  if (facts.programs_ended) {
    pieces.push_back({"the programs have ended: any key leaves", kNeedNotice});
  } else {
    if (!facts.notice.empty()) pieces.push_back({facts.notice, kNeedNotice});
    if (facts.demonstrating) pieces.push_back({"demonstration playing", kNeedDemonstration});
    pieces.push_back({view_name(facts.mode, facts.view), kNeedView});
    pieces.push_back({view_hint(facts.mode, facts.view), kNeedHint, true});
    if (facts.several_views) pieces.push_back({std::string(kTerminalViewKey) + ": view", kNeedViewKey});
    pieces.push_back({std::string(kTerminalBreakKey) + ": Ctrl+Break", kNeedBreakKey});
    pieces.push_back({std::string(kTerminalLeaveKey) + ": leave", kNeedLeaveKey});
  }
  const size_t room = static_cast<size_t>(std::max(width, 0));
  // A first piece longer than the whole line is cut to it, and nothing else is said.
  const std::vector<char32_t> first = decode_utf8(pieces.front().text);
  if (first.size() > room) {
    std::string cut;
    for (size_t i = 0; i < room; ++i) append_utf8(cut, first[i]);
    return cut;
  }
  std::vector<bool> kept(pieces.size(), false);
  size_t used = 0;
  for (int need = kNeedNotice; need <= kNeedHint; ++need) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      const Piece& piece = pieces[i];
      if (piece.need != need || piece.text.empty()) continue;
      if (piece.attached && (i == 0 || !kept[i - 1])) continue;
      const size_t cost = characters_in(piece.text) + (piece.attached || used == 0 ? 0 : 2);
      if (used + cost > room) continue;
      kept[i] = true;
      used += cost;
    }
  }
  std::string line;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!kept[i]) continue;
    if (!line.empty() && !pieces[i].attached) line += "  ";
    line += pieces[i].text;
  }
  return line;
}

}  // namespace pq
