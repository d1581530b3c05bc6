/*
 * Turns poster lines into the padded bytes of a save and offers 99 candidate names, lowest number
 * first, to write_new_file, which does the writing.
 */
#include "editor/rescue_poster.h"

#include "console/new_file.h"

namespace pq::editor {

namespace {

constexpr size_t kRecordSize = 128;
constexpr char kEndMark = 26;
constexpr int kRescueNames = 99;

}  // namespace

std::string poster_file_bytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  bytes += kEndMark;
  // Rounds up to whole records: 130 bytes, end mark included, become 256, while exactly 128 stay
  // 128.
  bytes.resize((bytes.size() + kRecordSize - 1) / kRecordSize * kRecordSize, kEndMark);
  return bytes;
}

std::optional<std::string> keep_rescue_poster(const std::string& folder, const std::string& bytes,
                                              std::string* error) {
  std::vector<std::string> names;
  for (int number = 1; number <= kRescueNames; ++number) {
    names.push_back(std::string("RESCUE") + (number < 10 ? "0" : "") + std::to_string(number) +
                    ".PIC");
  }
  return write_new_file(folder, names, bytes, error);
}

}  // namespace pq::editor
