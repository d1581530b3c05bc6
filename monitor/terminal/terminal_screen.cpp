#include "monitor/terminal/terminal_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string_view>
#include <cwchar>

namespace pq {
namespace {

// How long a lone Escape waits for the rest of a key's sequence (or for the key of an Alt
// chord); terminals send a sequence in one write, so a short wait tells them apart.
constexpr int kEscapeDelayMs = 25;

// Cursor shapes of curs_set: the underline, and the block of insert mode.
constexpr int kCursorHidden = 0, kCursorNormal = 1, kCursorBlock = 2;

void put_cell(int column, int row, const FrameCell& cell) {
  wchar_t text[2] = {static_cast<wchar_t>(cell.character), L'\0'};
  cchar_t shown;
  setcchar(&shown, text, cell.highlighted ? A_REVERSE : A_NORMAL, 0, nullptr);
  // The last cell of the last row cannot move the cursor on and reports that; it is drawn.
  mvadd_wch(row, column, &shown);
}

// Braille and the code page's characters need a UTF-8 locale. Where the environment names
// none (a bare container, a minimal SSH session), C.UTF-8 is taken: terminals today speak it.
void use_utf8_characters() {
  setlocale(LC_CTYPE, "");
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

TerminalScreen::TerminalScreen() {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
    throw TerminalUnavailable("standard input and output are no terminal");
  }
  use_utf8_characters();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    const char* term = std::getenv("TERM");
    throw TerminalUnavailable(std::string("terminfo does not know the terminal TERM=") + (term ? term : ""));
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  curs_set(kCursorHidden);
  size_ = {getmaxx(stdscr), getmaxy(stdscr)};
}

TerminalScreen::~TerminalScreen() {
  endwin();
  delscreen(screen_);
}

void TerminalScreen::follow_resize() {
  winsize window{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
    resize_term(window.ws_row, window.ws_col);
  }
  size_ = {getmaxx(stdscr), getmaxy(stdscr)};
  shown_.clear();
  cursor_known_ = false;
  clearok(stdscr, TRUE);
}

std::optional<TerminalKey> TerminalScreen::read_key() {
  wint_t value = 0;
  const int got = wget_wch(stdscr, &value);
  if (got == ERR) return std::nullopt;
  TerminalKey key;
  key.is_key_code = got == KEY_CODE_YES;
  key.value = static_cast<uint32_t>(value);
  if (key.is_key_code) {
    const char* name = keyname(static_cast<int>(value));
    if (name != nullptr) key.name = name;
  }
  return key;
}

void TerminalScreen::show(const TerminalFrame& frame) {
  const bool everything = shown_.size() != frame.cells.size();
  if (everything) erase();
  for (int row = 0; row < frame.size.rows; ++row) {
    for (int column = 0; column < frame.size.columns; ++column) {
      const size_t index = static_cast<size_t>(row) * frame.size.columns + column;
      if (everything || shown_[index] != frame.cells[index]) put_cell(column, row, frame.cells[index]);
    }
  }
  shown_ = frame.cells;
  if (!cursor_known_ || shown_cursor_ != frame.cursor) {
    curs_set(!frame.cursor ? kCursorHidden : frame.cursor->insert ? kCursorBlock : kCursorNormal);
    shown_cursor_ = frame.cursor;
    cursor_known_ = true;
  }
  if (frame.cursor) move(frame.cursor->row, frame.cursor->column);
  refresh();
}

void TerminalScreen::bell() { beep(); }

}  // namespace pq
