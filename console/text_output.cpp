// Printed items: texts, numbers, print zones and tabbing to a column.
#include <algorithm>

#include "console/console_error.h"
#include "console/number_format.h"
#include "console/screen.h"

namespace pq {
namespace {

constexpr int kZoneWidth = 14;  // print zones start at columns 1, 15, 29, ...

}  // namespace

void Screen::print_text(const Text& text, ItemEnd end) {
  // The monitor hears of the item once, when it is written whole (or cut short by a break), not
  // once a character: each ring is a locked step on the memory the monitor shares.
  const bool outermost = !ring_held_;
  ring_held_ = true;
  struct RingWhenDone {
    Screen& screen;
    bool outermost;
    ~RingWhenDone() {
      if (!outermost) return;
      screen.ring_held_ = false;
      screen.ring_if_owed();
    }
  } ring_when_done{*this, outermost};
  int room = text_width() - cursor_column() + 1;
  // An item that does not fit on the rest of the row starts on the next one; from column 1 it
  // simply wraps.
  if (text.length() > room && cursor_column() != 1) end_line();
  for (int i = 0; i < text.length(); ++i) write_character(text.code_at(i));
  finish_item(end);
}

void Screen::print_number(int number, ItemEnd end) {
  if (number < -32768 || number > 32767) raise_error(kOverflow);
  print_text(integer_number_text(static_cast<int16_t>(number)), end);
}

void Screen::print_number(float number, ItemEnd end) { print_text(real_number_text(number), end); }

void Screen::tab_to_column(int column) {
  int target = (std::max(column, 1) - 1) % text_width() + 1;
  if (cursor_column() > target) end_line();
  while (cursor_column() < target) write_character(' ');
}

void Screen::finish_item(ItemEnd end) {
  switch (end) {
    case ItemEnd::stay: break;
    case ItemEnd::line_end: end_line(); break;
    case ItemEnd::next_zone: go_to_next_zone(); break;
  }
}

void Screen::go_to_next_zone() {
  int blanks = kZoneWidth - (cursor_column() - 1) % kZoneWidth;
  int room = text_width() - cursor_column() + 1;
  // A zone needs room for a whole zone's width after it, else the line ends.
  if (room < blanks + kZoneWidth && cursor_column() != 1) {
    end_line();
    return;
  }
  for (int i = 0; i < blanks; ++i) write_character(' ');
}

}  // namespace pq
