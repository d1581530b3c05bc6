#pragma once
// One open file, whatever is behind it: a disk file read in 128-byte records, a save in
// progress, or a device. The disk-file operations check numbers and modes; a channel is only
// asked what its mode allows. Host failures come out as ConsoleError.

#include <memory>
#include <string>
#include <string_view>

#include "console/text.h"
#include "machine/machine_state.h"

namespace pq {

class Printer;
class Screen;

inline constexpr int kRecordSize = 128;
inline constexpr uint8_t kEndOfFileMark = 26;
inline constexpr int kLongestFileLine = 255;

// Thrown by a channel whose file the failure has closed (a save the disk refused): the file's
// number becomes free, and the operation raises `error_number`.
struct FileLost {
  int error_number;
};

class FileChannel {
 public:
  virtual ~FileChannel() = default;
  virtual Text read_line();
  // read_line into `line`; a channel read line after line gives its own, which reuses the room.
  virtual void read_line_into(Text& line) { line = read_line(); }
  virtual bool at_end();
  virtual void write(const Text& text, bool line_end);
  // The end mark and the last record for a save; nothing for the others.
  virtual void close() {}
  // An end that nobody is left to hear of: what can be finished quietly is, the rest dropped.
  virtual void close_quietly() noexcept {}
};

// Where the reading rules take their bytes from.
class ByteSource {
 public:
  static constexpr int kNoByte = -1;
  static constexpr int kCarriageReturn = '\r';
  static constexpr int kLineFeed = '\n';
  virtual ~ByteSource() = default;
  // The next byte, not yet taken, or kNoByte when no data is left.
  virtual int peek() = 0;
  virtual void take() = 0;
  // Called after the CR that ended a line: a LF right behind it belongs to that line end.
  virtual void skip_line_feed() {
    if (peek() == kLineFeed) take();
  }
  // Called when a line is cut at its longest. A line of exactly that length is not a longer one:
  // bytes 0 behind it are skipped and a CR that would have ended it ends it still; but right
  // behind a lone LF such a CR belongs to the line, whose rest comes with the next call.
  virtual void end_full_line(bool after_lone_line_feed) {
    while (peek() == 0) take();
    if (after_lone_line_feed) {
      cut_after_line_feed = true;
    } else if (peek() == kCarriageReturn) {
      take();
      skip_line_feed();
    }
  }

  // Set by a line cut right behind a lone LF: in the next call a CR is still part of the line.
  bool cut_after_line_feed = false;
};

// The next line by the reading rules: up to a CR (not part of it; a LF right behind it
// skipped), bytes 0 skipped, a lone LF kept (and a CR right behind such LFs kept too), at most
// 255 characters with the rest of a longer line in the next call; the end of the data ends the
// line.
Text read_text_line(ByteSource& source);

// The same rules over a ByteSource, into `line` (what it held is replaced, its room kept); a
// source of a final class has `peek` and `take` inline, and one that holds its bytes in memory
// may also give `plain_run(longest)`, the bytes from the next one on (at most `longest`) that
// are none of 0, CR, LF and the end of the data, and `take_run(count)`, so that a line's
// ordinary characters are taken as one run.
template <class Source>
void read_text_line_into(Source& source, std::string& line) {
  line.clear();
  bool after_lone_line_feed = source.cut_after_line_feed;
  source.cut_after_line_feed = false;
  while (line.size() < static_cast<size_t>(kLongestFileLine)) {
    // A source that can show its next bytes at once gives the run of them that the rules take
    // as they stand, appended in one step; the bytes that end or shape a line go one by one.
    if constexpr (requires { source.plain_run(size_t{}); }) {
      const std::string_view run = source.plain_run(static_cast<size_t>(kLongestFileLine) - line.size());
      if (!run.empty()) {
        line.append(run);
        source.take_run(run.size());
        after_lone_line_feed = false;
        continue;
      }
    }
    const int byte = source.peek();
    if (byte == ByteSource::kNoByte) return;
    source.take();
    if (byte == 0) continue;
    if (byte == ByteSource::kCarriageReturn && !after_lone_line_feed) {
      source.skip_line_feed();
      return;
    }
    after_lone_line_feed = byte == ByteSource::kLineFeed;
    line.push_back(static_cast<char>(byte));
  }
  source.end_full_line(after_lone_line_feed);
}

// The same, as a text of its own.
template <class Source>
Text read_text_line_from(Source& source) {
  std::string line;
  read_text_line_into(source, line);
  return Text(std::move(line));
}

std::unique_ptr<FileChannel> open_disk_input(const std::string& path);
// A save of `host_name` in `folder` that replaces any file of that name only when closed.
// `kept_text` starts it (an append keeps the text of the old file).
std::unique_ptr<FileChannel> open_disk_output(const std::string& folder, const std::string& host_name,
                                              const std::string& kept_text);
// The text of a disk file up to its end mark, for an append.
std::string text_of_disk_file(const std::string& path);
// A file opened for random access: open, but no operation of this console reads or writes it.
std::unique_ptr<FileChannel> open_random_access();
std::unique_ptr<FileChannel> open_keyboard(Screen& screen);
std::unique_ptr<FileChannel> open_screen(Screen& screen);
std::unique_ptr<FileChannel> open_printer_port(Printer& printer);

}  // namespace pq
