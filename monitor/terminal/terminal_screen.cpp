#include "monitor/terminal/terminal_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string_view>
#include <cwchar>

#include "monitor/terminal/terminal_guardian.h"

namespace pq {
namespace {

// How long a lone Escape waits for the rest of a key's sequence (or for the key of an Alt
// chord); terminals send a sequence in one write, so a short wait tells them apart.
constexpr int kEscapeDelayMs = 25;

// Cursor shapes of curs_set: the underline, and the block of insert mode.
constexpr int kCursorHidden = 0, kCursorNormal = 1, kCursorBlock = 2;

// Colour pairs of the screen's colours.
constexpr short kScreenTextPair = 1, kScreenGraphicsPair = 2;

using CellLooks = std::array<TerminalScreen::CellLook, 4>;

TerminalScreen::CellLook& look_of(CellLooks& looks, CellStyle style) { return looks[static_cast<size_t>(style)]; }

// The looks of the cell styles for the colours this terminal has.
CellLooks choose_looks() {
  CellLooks looks{};
  look_of(looks, CellStyle::status) = {A_REVERSE, 0};
  if (!has_colors() || start_color() == ERR) return looks;
  // Colour 7 is the light grey of text; a terminal with 16 colours has the bright white of the
  // graphics modes as 15, one with 8 shows it as bold white.
  const bool sixteen = COLORS >= 16;
  init_pair(kScreenTextPair, COLOR_WHITE, COLOR_BLACK);
  init_pair(kScreenGraphicsPair, sixteen ? 15 : COLOR_WHITE, COLOR_BLACK);
  look_of(looks, CellStyle::screen_text) = {A_NORMAL, kScreenTextPair};
  look_of(looks, CellStyle::screen_graphics) = {sixteen ? A_NORMAL : A_BOLD, kScreenGraphicsPair};
  return looks;
}

void put_cell(int column, int row, const FrameCell& cell, const TerminalScreen::CellLook& look) {
  wchar_t text[2] = {static_cast<wchar_t>(cell.character), L'\0'};
  cchar_t shown;
  setcchar(&shown, text, static_cast<attr_t>(look.attributes), look.pair, nullptr);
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

// A terminal that cannot place its cursor (TERM=dumb, a printing terminal) would get the picture
// as one garbled stream; it is refused before anything is drawn.
void TerminalScreen::refuse_terminal_without_cursor_addressing() {
  char* placing = tigetstr("cup");
  if (placing != nullptr && placing != reinterpret_cast<char*>(-1)) return;
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  const char* term = std::getenv("TERM");
  throw TerminalUnavailable(std::string("the terminal TERM=") + (term ? term : "") +
                            " cannot place its cursor; use a terminal that can (such as xterm), "
                            "or a key script with --monitor headless");
}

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
  refuse_terminal_without_cursor_addressing();
  tell_guardian_terminal_taken();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  curs_set(kCursorHidden);
  looks_ = choose_looks();
  size_ = {getmaxx(stdscr), getmaxy(stdscr)};
}

TerminalScreen::~TerminalScreen() {
  endwin();
  delscreen(screen_);
  tell_guardian_terminal_given_back();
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
  const size_t width = static_cast<size_t>(frame.size.columns);
  for (int row = 0; row < frame.size.rows; ++row) {
    const auto first = frame.cells.begin() + static_cast<std::ptrdiff_t>(row * width);
    if (!everything && std::equal(first, first + static_cast<std::ptrdiff_t>(width),
                                  shown_.begin() + static_cast<std::ptrdiff_t>(row * width))) {
      continue;
    }
    // A changed row is written whole, from the left, so that a wide character and the cell it
    // takes on its right come and go together; ncurses sends only the cells that differ.
    for (int column = 0; column < frame.size.columns; ++column) {
      const FrameCell& cell = frame.at(column, row);
      if (cell.character != kRightHalf) put_cell(column, row, cell, looks_[static_cast<size_t>(cell.style)]);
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
