#pragma once
// The terminal through ncursesw: taken over when the monitor starts (the alternate screen, raw
// keys, no echo, the cursor hidden) and given back exactly as it was found when it is closed,
// whichever way the monitor ends.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "monitor/terminal/terminal_keys.h"
#include "monitor/terminal/terminal_layout.h"

struct screen;

namespace pq {

class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalScreen {
 public:
  // Takes the terminal on standard input and output. Throws TerminalUnavailable when they are
  // no terminal or terminfo does not know it.
  TerminalScreen();
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  TerminalSize size() const { return size_; }
  // Asks the terminal for its size after a resize; everything is drawn anew.
  void follow_resize();

  // The next key already read from the terminal, without waiting; none when there is none.
  std::optional<TerminalKey> read_key();

  // Shows the frame, writing only the cells that differ from what the terminal shows.
  void show(const TerminalFrame& frame);
  void bell();

  // How a cell style is drawn: curses attributes and a colour pair.
  struct CellLook {
    uint32_t attributes = 0;
    short pair = 0;
  };

 private:
  void refuse_terminal_without_cursor_addressing();

  screen* screen_ = nullptr;
  TerminalSize size_;
  std::vector<FrameCell> shown_;  // what the terminal shows, row by row
  std::optional<FrameCursor> shown_cursor_;
  bool cursor_known_ = false;
  std::array<CellLook, 4> looks_{};  // by CellStyle
};

}  // namespace pq
