// The one rule by which every character reaches the screen, and the control codes.
#include <atomic>
#include <chrono>

#include "console/control_flow.h"
#include "console/screen.h"
#include "console/video_memory.h"
#include "machine/keyboard_buffer.h"
#include "machine/speaker.h"

namespace pq {
namespace {

constexpr int kTabStopEvery = 8;  // stops at columns 9, 17, 25, ...

enum ControlCode : uint8_t {
  kBell = 7,
  kTab = 9,
  kLineFeed = 10,
  kFormFeed = 12,
  kCarriageReturn = 13,
  kCursorRight = 28,
  kCursorLeft = 29,
};

}  // namespace

void Screen::write_character(uint8_t code) {
  switch (code) {
    case kBell: sound(ToneKind::beep); return;
    case kTab: write_tab(); return;
    case kLineFeed:
    case kCarriageReturn: end_line(); return;
    case kFormFeed: clear_screen(); return;
    case kCursorRight: advance_cursor(); return;
    case kCursorLeft: back_one_column(); return;
    default:
      draw_character(machine_.video, cursor_row(), cursor_column(), code);
      advance_cursor();
  }
}

void Screen::end_line() {
  // Rows 1 to 24 scroll; the cursor never goes down to row 25 by itself.
  if (cursor_row() >= kLastScrollingRow) {
    scroll_text_area(machine_.video);
    ++scrolls_;
    place_cursor(kLastScrollingRow, 1);
  } else {
    place_cursor(cursor_row() + 1, 1);
  }
}

void Screen::advance_cursor() {
  // No waiting state at the last column: the cursor goes on to the next row at once.
  if (cursor_column() >= text_width()) {
    end_line();
  } else {
    place_cursor(cursor_row(), cursor_column() + 1);
  }
}

void Screen::back_one_column() {
  if (cursor_column() > 1) {
    place_cursor(cursor_row(), cursor_column() - 1);
  } else if (cursor_row() > 1) {
    place_cursor(cursor_row() - 1, text_width());
  }
}

void Screen::write_tab() {
  do {
    write_character(' ');
  } while ((cursor_column() - 1) % kTabStopEvery != 0);
}

void Screen::sound(ToneKind kind) {
  // A text printed before its bell is shown while the bell waits for an earlier tone.
  ring_if_owed();
  wait_for_earlier_tone();
  start_tone(machine_, kind);
}

void Screen::wait_for_earlier_tone() {
  if (tone_end_ns(machine_) <= monotonic_ns()) return;
  for (;;) {
    uint32_t seen_arrivals = machine_.keyboard.arrivals.load();
    // Read before the flag: the break key sets the flag first and then silences the tone, so a
    // tone cut short by it is never mistaken for one that ended by itself.
    int64_t left_ns = tone_end_ns(machine_) - monotonic_ns();
    if (break_waiting(machine_)) {
      take_key(machine_);  // takes the break, which comes before any keystroke
      throw BreakRequest{};
    }
    // Ctrl+C typed as the next key counts as the break key here, as in line input.
    if (take_ctrl_c(machine_)) throw BreakRequest{};
    if (left_ns <= 0) return;
    // The break key and every keystroke bump the arrivals, so they wake this wait at once.
    wait_for_arrival(machine_, seen_arrivals, std::chrono::microseconds(left_ns / 1000 + 1));
  }
}

}  // namespace pq
