#include "console/console_error.h"
#include "console/file_channel.h"

namespace pq {

Text read_text_line(ByteSource& source) {
  constexpr int kCarriageReturn = '\r';
  constexpr int kLineFeed = '\n';
  std::string line;
  bool after_lone_line_feed = false;
  while (line.size() < static_cast<size_t>(kLongestFileLine)) {
    const int byte = source.peek();
    if (byte == ByteSource::kNoByte) break;
    source.take();
    if (byte == 0) continue;
    if (byte == kCarriageReturn && !after_lone_line_feed) {
      source.skip_line_feed();
      break;
    }
    after_lone_line_feed = byte == kLineFeed;
    line.push_back(static_cast<char>(byte));
  }
  return Text(std::move(line));
}

// What a channel does not allow. The operations check the mode first, so these are only the
// last word.
Text FileChannel::read_line() { raise_error(kBadFileMode); }
bool FileChannel::at_end() { raise_error(kBadFileMode); }
void FileChannel::write(const Text&, bool) { raise_error(kBadFileMode); }

}  // namespace pq
