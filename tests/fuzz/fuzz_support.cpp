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

// The text as one run of bytes, its last record filled up with bytes 0 as the disk reads it,
// up to its first end mark.
class WholeText : public ByteSource {
 public:
  explicit WholeText(std::string_view bytes) : text_(bytes) {
    text_.resize((text_.size() + kRecordSize - 1) / kRecordSize * kRecordSize, '\0');
    text_.resize(std::min(text_.size(), text_.find(static_cast<char>(kEndOfFileMark))));
  }
  int peek() override { return next_ < text_.size() ? static_cast<uint8_t>(text_[next_]) : kNoByte; }
  void take() override { ++next_; }

 private:
  std::string text_;
  size_t next_ = 0;
};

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
  WholeText text(bytes);
  std::vector<std::string> lines;
  while (text.peek() != ByteSource::kNoByte) lines.push_back(read_text_line(text).bytes());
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
