#include "tests/fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/file_channel.h"
#include "tests/support/temp_folder.h"

namespace pq::fuzz {

namespace fs = std::filesystem;

namespace {

std::string folder;

void remove_scratch_folder() {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

const std::string& scratch_folder() {
  if (folder.empty()) {
    folder = pq::test::make_scratch_folder("pq-fuzz");
    fs::current_path(folder);
    std::atexit(remove_scratch_folder);
  }
  return folder;
}

void put_file(const std::string& name, std::string_view bytes) {
  std::ofstream out(fs::path(scratch_folder()) / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string file_bytes(const std::string& name) {
  return pq::test::read_host_file(fs::path(scratch_folder()) / name);
}

std::vector<std::string> lines_of_text(std::string_view bytes) {
  // The data as the disk gives it: whole records, the last one filled up with bytes 0, up to
  // the first end mark.
  std::string data(bytes);
  data.resize((data.size() + kRecordSize - 1) / kRecordSize * kRecordSize, '\0');
  data.resize(std::min(data.size(), data.find(static_cast<char>(kEndOfFileMark))));

  // Whole lines first, however long: a CR ends one unless it follows lone LFs, a LF right
  // behind an ending CR goes with it, bytes 0 are dropped (but still make a last line).
  std::vector<std::string> whole_lines;
  std::string line;
  bool line_begun = false;
  bool after_lone_line_feed = false;
  for (size_t i = 0; i < data.size(); ++i) {
    const char byte = data[i];
    if (byte == '\r' && !after_lone_line_feed) {
      whole_lines.push_back(line);
      line.clear();
      line_begun = false;
      if (i + 1 < data.size() && data[i + 1] == '\n') ++i;
      continue;
    }
    line_begun = true;
    if (byte == '\0') continue;
    after_lone_line_feed = byte == '\n';
    line.push_back(byte);
  }
  if (line_begun) whole_lines.push_back(line);

  // Then each in pieces of at most 255; an empty line is one empty piece.
  std::vector<std::string> lines;
  const auto longest = static_cast<size_t>(kLongestFileLine);
  for (const std::string& whole : whole_lines) {
    if (whole.empty()) lines.emplace_back();
    for (size_t at = 0; at < whole.size(); at += longest) lines.push_back(whole.substr(at, longest));
  }
  return lines;
}

std::string_view as_text(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

void finding(const char* rule, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, rule);
  std::abort();
}

}  // namespace pq::fuzz
