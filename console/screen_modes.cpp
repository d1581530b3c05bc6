// Display modes, the key line and the text cursor's placement.
#include "console/console_error.h"
#include "console/screen.h"
#include "console/video_memory.h"
#include "machine/speaker.h"

namespace pq {
namespace {

constexpr int kKeyLineRow = 25;

// The text mode a program starts in: the adapter's own if it shows text, else the text mode of
// the graphics mode's width.
VideoMode text_mode_for(VideoMode adapter_mode) {
  return text_width_of(adapter_mode) == 40 ? VideoMode::text40 : VideoMode::text80;
}

// Keeps the kind of display and changes only the width, so a program in graphics320 that asks for
// 80 columns lands in graphics640, not in a text mode.
VideoMode mode_of_other_width(VideoMode mode) {
  switch (mode) {
    case VideoMode::text40: return VideoMode::text80;
    case VideoMode::text80: return VideoMode::text40;
    case VideoMode::graphics320: return VideoMode::graphics640;
    case VideoMode::graphics640: return VideoMode::graphics320;
  }
  return VideoMode::text80;
}

}  // namespace

Screen::Screen(MachineState& machine) : machine_(machine) {}

void Screen::open_console() {
  // Taken from the mode the adapter was left in, before the switch overwrites it: graphics640
  // gives text80.
  VideoMode start = text_mode_for(machine_.video.mode);
  switch_mode(start);
  machine_.video.key_line_shown = 0;
  machine_.video.cursor_shown = 0;
  clear_screen();
  start_mode_ = start;
}

void Screen::close_console(bool keep_screen) {
  hide_key_line();
  // A program that ends in its start mode keeps its picture even when keep_screen is false,
  // because only a switch clears it.
  if (!keep_screen && machine_.video.mode != start_mode_) switch_mode(start_mode_);
  stop_tone(machine_);
  machine_.video.cursor_shown = 1;
  // The cursor became visible after any ring from the mode switch, so the monitor must be told
  // once more.
  picture_changed(machine_);
}

void Screen::clear_screen() {
  // A key line on row 25 stays: clearing writes it again.
  clear_text_rows(machine_.video, 1, machine_.video.key_line_shown ? kKeyLineRow - 1 : kKeyLineRow);
  // Clearing the rows rings nobody; placing the cursor is what tells the monitor, so it comes
  // last.
  place_cursor(1, 1);
}

void Screen::set_screen_mode(int mode) {
  VideoMode target;
  switch (mode) {
    case 0: target = text_mode_for(machine_.video.mode); break;
    case 1: target = VideoMode::graphics320; break;
    case 2: target = VideoMode::graphics640; break;
    default: raise_error(kIllegalFunctionCall);
  }
  // Asking for the mode already set leaves picture and cursor untouched.
  if (target != machine_.video.mode) switch_mode(target);
}

void Screen::set_text_width(int columns) {
  if (columns != 40 && columns != 80) raise_error(kIllegalFunctionCall);
  if (columns != text_width()) switch_mode(mode_of_other_width(machine_.video.mode));
}

void Screen::hide_key_line() {
  if (!machine_.video.key_line_shown) return;
  clear_text_rows(machine_.video, kKeyLineRow, kKeyLineRow);
  machine_.video.key_line_shown = 0;
  picture_changed(machine_);
}

void Screen::move_cursor(int row, int column) {
  // While the key line is shown, row 25 is refused as a cursor position.
  int last_row = machine_.video.key_line_shown ? kKeyLineRow - 1 : kKeyLineRow;
  if (row < 1 || row > last_row || column < 1 || column > text_width()) {
    raise_error(kIllegalFunctionCall);
  }
  place_cursor(row, column);
}

int Screen::cursor_row() const { return machine_.video.cursor_row; }
int Screen::cursor_column() const { return machine_.video.cursor_column; }
int Screen::text_width() const { return text_width_of(machine_.video.mode); }

// The cursor is placed last because that step announces the change, when mode and cleared memory
// are already in place.
void Screen::switch_mode(VideoMode mode) {
  machine_.video.mode = mode;
  clear_text_rows(machine_.video, 1, kTextRows);
  place_cursor(1, 1);
}

// Checks no range itself; move_cursor does so before calling. While print_text holds the ring, a
// move is only noted as owed, and one ring at the item's end covers them all.
void Screen::place_cursor(int row, int column) {
  machine_.video.cursor_row = static_cast<uint8_t>(row);
  machine_.video.cursor_column = static_cast<uint8_t>(column);
  if (ring_held_) {
    ring_owed_ = true;
  } else {
    picture_changed(machine_);
  }
}

void Screen::ring_if_owed() {
  if (!ring_owed_) return;
  ring_owed_ = false;
  picture_changed(machine_);
}

}  // namespace pq
