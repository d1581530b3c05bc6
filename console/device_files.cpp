// The devices that a name can select instead of a disk file: the keyboard, the screen, the
// printer port; and a file open for random access, which nothing here reads or writes.
#include <deque>

#include "console/control_flow.h"
#include "console/file_channel.h"
#include "console/printer.h"
#include "console/screen.h"

namespace pq {
namespace {

constexpr int kBreakCode = 3;

// The keyboard as a stream of bytes: reading waits for keys and shows nothing. A key without a
// character gives its 0 (skipped) and its scan code, as the BIOS hands them over.
class Keystrokes : public ByteSource {
 public:
  explicit Keystrokes(Screen& screen) : screen_(screen) {}

  int peek() override {
    for (;;) {
      drop_line_end_keys();
      if (!waiting_.empty()) return waiting_.front();
      const Text key = screen_.poll_key();
      for (int i = 0; i < key.length(); ++i) waiting_.push_back(key.code_at(i));
      // Ctrl+C or Ctrl+Break while the program waits for keys ends it, as in line input.
      if (!waiting_.empty() && waiting_.front() == kBreakCode) throw BreakRequest{};
    }
  }

  void take() override { waiting_.pop_front(); }

  // Waiting here for a key that may never come would hold the line back: the LF is dropped
  // when it is the next key that arrives.
  void skip_line_feed() override { drop_line_feed_ = true; }

  // Nor for the CR that would have ended a line cut at its longest: it is dropped when it comes.
  void end_full_line(bool after_lone_line_feed) override {
    if (after_lone_line_feed) {
      cut_after_line_feed = true;
    } else {
      drop_carriage_return_ = true;
    }
  }

 private:
  void drop_line_end_keys() {
    // A key without a character sends its 0 first, which the reader skips: the key behind it
    // decides.
    if (drop_carriage_return_ && !waiting_.empty() && waiting_.front() != 0) {
      drop_carriage_return_ = false;
      if (waiting_.front() == kCarriageReturn) {
        waiting_.pop_front();
        drop_line_feed_ = true;
      }
    }
    if (drop_line_feed_ && !waiting_.empty()) {
      drop_line_feed_ = false;
      if (waiting_.front() == kLineFeed) waiting_.pop_front();
    }
  }

  Screen& screen_;
  std::deque<uint8_t> waiting_;
  bool drop_line_feed_ = false;
  bool drop_carriage_return_ = false;
};

class KeyboardFile : public FileChannel {
 public:
  explicit KeyboardFile(Screen& screen) : keys_(screen) {}
  Text read_line() override { return read_text_line(keys_); }
  // The keyboard never runs dry.
  bool at_end() override { return false; }

 private:
  Keystrokes keys_;
};

class ScreenFile : public FileChannel {
 public:
  explicit ScreenFile(Screen& screen) : screen_(screen) {}
  void write(const Text& text, bool line_end) override {
    for (int i = 0; i < text.length(); ++i) screen_.write_character(text.code_at(i));
    if (line_end) screen_.end_line();
  }

 private:
  Screen& screen_;
};

class PrinterFile : public FileChannel {
 public:
  explicit PrinterFile(Printer& printer) : printer_(printer) {}
  // Text written to LPT1: gets the printer's own line handling, as printed lines do.
  void write(const Text& text, bool line_end) override { printer_.write_to_printer(text, line_end); }

 private:
  Printer& printer_;
};

class RandomAccessFile : public FileChannel {};

}  // namespace

std::unique_ptr<FileChannel> open_random_access() { return std::make_unique<RandomAccessFile>(); }
std::unique_ptr<FileChannel> open_keyboard(Screen& screen) { return std::make_unique<KeyboardFile>(screen); }
std::unique_ptr<FileChannel> open_screen(Screen& screen) { return std::make_unique<ScreenFile>(screen); }
std::unique_ptr<FileChannel> open_printer_port(Printer& printer) {
  return std::make_unique<PrinterFile>(printer);
}

}  // namespace pq
