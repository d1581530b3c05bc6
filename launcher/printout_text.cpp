/*
 * Turns a print run's bytes into pages of lines that may be struck over, or into UTF-8 text. For
 * pages, one builder takes the bytes in order and keeps the head's line and column between them,
 * so where a byte lands depends on those before it. The text conversion keeps no such state and
 * does no wrapping.
 */
#include "launcher/printout_text.h"

#include "machine/code_page_437.h"
#include "monitor/typed_text.h"

namespace pq {
namespace {

constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kFirstPrinting = 32;
constexpr uint8_t kDelete = 127;

class PageBuilder {
 public:
  void character(uint8_t code) {
    // The wrap waits for the next character: 80 characters and then CR LF fill one line, while an
    // 81st lands in column 0 of the next.
    if (column_ == kPrintoutColumns) line_feed();
    std::string& pass = current_pass();
    pass[static_cast<size_t>(column_)] = static_cast<char>(code);
    ++column_;
    marked_ = true;
  }
  // The head goes back to the line's start; what follows strikes over what is there.
  void carriage_return() {
    column_ = 0;
    new_pass_ = true;
  }
  void line_feed() {
    open_line();
    column_ = 0;
    new_pass_ = true;
    ++line_;
    marked_ = true;
    // Lines count from 0, so the 66th feed on a page takes `line_` from 65 to 66 and opens a new
    // page.
    if (line_ == kPrintoutLines) form_feed();
  }
  void form_feed() {
    open_page();
    pages_.emplace_back();
    line_ = 0;
    column_ = 0;
    new_pass_ = true;
    marked_ = false;
  }
  std::vector<PrintedPage> finish() {
    if (!marked_ && !pages_.empty()) pages_.pop_back();
    for (PrintedPage& page : pages_) trim(page);
    return std::move(pages_);
  }

 private:
  void open_page() {
    if (pages_.empty()) pages_.emplace_back();
  }
  PrintedLine& open_line() {
    open_page();
    std::vector<PrintedLine>& lines = pages_.back().lines;
    if (lines.size() <= static_cast<size_t>(line_)) lines.resize(static_cast<size_t>(line_) + 1);
    return lines[static_cast<size_t>(line_)];
  }
  std::string& current_pass() {
    PrintedLine& line = open_line();
    // With "AB" struck and a CR, column 0 < 2 opens a second pass. Where only spaces were struck,
    // npos + 1 wraps to 0 and the same pass is used again.
    if (new_pass_ || line.passes.empty()) {
      // A pass of its own only where the line already holds one that the head went back over.
      if (line.passes.empty() || column_ < static_cast<int>(line.passes.back().find_last_not_of(' ') + 1)) {
        line.passes.emplace_back(static_cast<size_t>(kPrintoutColumns), ' ');
      }
      new_pass_ = false;
    }
    return line.passes.back();
  }
  static void trim(PrintedPage& page) {
    for (PrintedLine& line : page.lines) {
      // Here too npos + 1 is 0 for a pass of spaces, which is left empty but stays in the line.
      for (std::string& pass : line.passes) pass.erase(pass.find_last_not_of(' ') + 1);
    }
  }

  std::vector<PrintedPage> pages_;
  int line_ = 0;
  int column_ = 0;
  bool new_pass_ = true;
  bool marked_ = false;  // the last page holds anything, be it only a line feed
};

}  // namespace

std::vector<PrintedPage> printout_pages(const std::string& run) {
  PageBuilder builder;
  for (char byte : run) {
    const uint8_t code = static_cast<uint8_t>(byte);
    if (code == kCarriageReturn) {
      builder.carriage_return();
    } else if (code == kLineFeed) {
      builder.line_feed();
    } else if (code == kFormFeed) {
      builder.form_feed();
    } else if (code >= kFirstPrinting && code != kDelete) {
      builder.character(code);
    }
  }
  return builder.finish();
}

std::string printout_unicode_text(const std::string& run) {
  std::string text;
  text.reserve(run.size());
  for (char byte : run) {
    const uint8_t code = static_cast<uint8_t>(byte);
    if (code == kCarriageReturn || code == kLineFeed || code == kFormFeed) {
      // Code 127 fits neither this range nor the next, so it is dropped.
      text.push_back(byte);
    } else if (code >= kFirstPrinting && code < kDelete) {
      text.push_back(byte);
    } else if (code > kDelete) {
      append_utf8(text, unicode_of_cp437(code));
    }
  }
  return text;
}

}  // namespace pq
