// The keys of line input and what each does to the line.
#include "console/line_input.h"

#include <optional>
#include <string>

#include "console/control_flow.h"
#include "console/line_echo.h"
#include "console/screen.h"
#include "console/video_memory.h"

namespace pq {
namespace {

// The character codes that edit the line. The keys without a character that edit it are taken
// as the code of the control key that does the same.
enum EditCode : uint8_t {
  kCtrlPageDownCharacter = 1,
  kBreak = 3,
  kEraseToEnd = 5,   // Ctrl+E, Ctrl+End
  kBackspace = 8,
  kTab = 9,
  kEnter = 13,
  kToEnd = 14,       // Ctrl+N, End
  kInsert = 18,      // Ctrl+R, Ins
  kEscape = 27,
  kRight = 28,       // Ctrl+\, right arrow
  kLeft = 29,        // Ctrl+], left arrow
  kDelete = 127,     // Del
};

// Scan codes of the keys without a character that line input takes.
enum ScanCode : uint8_t {
  kLeftArrow = 75,
  kRightArrow = 77,
  kEndKey = 79,
  kInsKey = 82,
  kDelKey = 83,
  kCtrlEndKey = 117,
  kCtrlPageDownKey = 118,
};

constexpr int kLongestLine = 255;

// Typing spaces with Tab goes up to the next column that is a multiple of 8.
constexpr int kTabWidth = 8;

// A keystroke as the code it edits the line with; none for a key that is refused.
std::optional<uint8_t> edit_code(const Text& key) {
  if (key.length() == 1) {
    switch (key.code_at(0)) {
      // Ctrl+B, Ctrl+F, Ctrl+Enter, Ctrl+K, Ctrl+L, Ctrl+^ and Ctrl+_: control codes that are
      // neither an edit nor a character of a line.
      case 2: case 6: case 10: case 11: case 12: case 30: case 31: return std::nullopt;
      default: return key.code_at(0);
    }
  }
  switch (key.code_at(1)) {
    case kLeftArrow: return kLeft;
    case kRightArrow: return kRight;
    case kEndKey: return kToEnd;
    case kInsKey: return kInsert;
    case kDelKey: return kDelete;
    case kCtrlEndKey: return kEraseToEnd;
    case kCtrlPageDownKey: return kCtrlPageDownCharacter;
    default: return std::nullopt;
  }
}

bool switches_insert_off(uint8_t code) {
  switch (code) {
    case kEnter: case kEscape: case kLeft: case kRight: case kToEnd: case kEraseToEnd: case kBreak:
      return true;
    default:
      return false;
  }
}

// One input: the line, the cursor's index into it, insert mode, and the line on the screen.
class LineEditor {
 public:
  explicit LineEditor(Screen& screen) : screen_(screen), echo_(screen) {}

  Text run() {
    try {
      for (;;) {
        std::optional<uint8_t> code = next_key();
        if (!code) {
          refuse();
          continue;
        }
        if (switches_insert_off(*code)) insert_ = false;
        if (*code == kEnter) break;
        if (*code == kBreak) throw BreakRequest{};
        act_on(*code);
      }
    } catch (const BreakRequest&) {
      // The end's line end and "*Break*" follow the whole input, not the cursor within it.
      echo_.put_cursor_at(length());
      throw;
    }
    // Column 1 of the row below the line's last character, wherever the cursor stood in it.
    echo_.put_cursor_at(length());
    screen_.end_line();
    return Text(line_);
  }

 private:
  // Waits for a key with the cursor shown, through the keyboard poll and its idle sleep.
  std::optional<uint8_t> next_key() {
    echo_.put_cursor_at(cursor_);
    show_cursor(true);
    Text key;
    do {
      key = screen_.poll_key();
    } while (key.empty());
    show_cursor(false);
    return edit_code(key);
  }

  void show_cursor(bool shown) {
    VideoState& video = screen_.machine().video;
    video.cursor_insert = insert_ ? 1 : 0;
    video.cursor_shown = shown ? 1 : 0;
    picture_changed(screen_.machine());
  }

  void act_on(uint8_t code) {
    switch (code) {
      case kBackspace:
        if (cursor_ > 0) erase_at(--cursor_);
        return;
      case kDelete:
        if (cursor_ < length()) erase_at(cursor_);
        return;
      case kLeft:
        if (cursor_ > 0) --cursor_;
        return;
      case kRight:
        if (cursor_ < length()) ++cursor_;
        return;
      case kToEnd: cursor_ = length(); return;
      case kEraseToEnd: cut_at(cursor_); return;
      case kEscape:
        cut_at(0);
        cursor_ = 0;
        return;
      case kInsert: insert_ = !insert_; return;
      case kTab: type_tab(); return;
      default: type(code);
    }
  }

  void type(uint8_t code) {
    if (cursor_ >= kLongestLine || (insert_ && length() >= kLongestLine)) {
      refuse();
      return;
    }
    const int shown = length();
    const char character = static_cast<char>(code);
    if (insert_) {
      line_.insert(static_cast<size_t>(cursor_), 1, character);
    } else if (cursor_ < length()) {
      line_[static_cast<size_t>(cursor_)] = character;
    } else {
      line_.push_back(character);
    }
    echo_.show(line_, cursor_, shown);
    ++cursor_;
  }

  void type_tab() {
    const int spaces = kTabWidth - echo_.column_of(cursor_) % kTabWidth;
    if (length() + spaces >= kLongestLine) {
      refuse();
      return;
    }
    for (int i = 0; i < spaces; ++i) type(' ');
  }

  void erase_at(int index) {
    const int shown = length();
    line_.erase(static_cast<size_t>(index), 1);
    echo_.show(line_, index, shown);
  }

  void cut_at(int index) {
    const int shown = length();
    line_.resize(static_cast<size_t>(index));
    echo_.show(line_, index, shown);
  }

  void refuse() { screen_.sound(ToneKind::refusal); }

  int length() const { return static_cast<int>(line_.size()); }

  Screen& screen_;
  LineEcho echo_;
  std::string line_;
  int cursor_ = 0;
  bool insert_ = false;
};

}  // namespace

LineInput::LineInput(Screen& screen) : screen_(screen) {}

Text LineInput::read_line(const Text& prompt) {
  for (int i = 0; i < prompt.length(); ++i) screen_.write_character(prompt.code_at(i));
  return LineEditor(screen_).run();
}

}  // namespace pq
