// A disk file open for input, read one 128-byte record at a time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string_view>
#include <system_error>

#include "console/console_error.h"
#include "console/byte_scans.h"
#include "console/file_channel.h"
#include "console/host_errors.h"

namespace pq {
namespace {

constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> plain{};
  plain.fill(true);
  for (uint8_t special : {uint8_t{0}, uint8_t{'\r'}, uint8_t{'\n'}, kEndOfFileMark}) plain[special] = false;
  return plain;
}();

// The records are read from the disk a batch at a time, so that a large file costs one read for
// many records and a poster one read in all; what the batch holds is record after record as the
// disk has them. A batch is read when the reader needs its first record: the first batch when
// the file is opened. A batch is no larger than the file was when it was opened, so a small
// file takes little memory, and no larger than 64 KB, so a great one no more.
class DiskRecords final : public ByteSource {
 public:
  explicit DiskRecords(const std::string& path) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      // Gone between the lookup and the open.
      if (errno == ENOENT) raise_error(kFileNotFound);
      raise_host_error(std::system_error(errno, std::generic_category()), DiskAction::read);
    }
    // DOS took a file's size from its directory entry when the file was opened: what is written
    // to it while it is read (a file printed into itself) is not read, so the reading ends.
    struct stat status {};
    if (fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) size_at_open_ = status.st_size;
    const off_t whole_records = size_at_open_ < 0 ? static_cast<off_t>(kDeviceBatchSize)
                                                  : (size_at_open_ + kRecordSize - 1) / kRecordSize * kRecordSize;
    batch_size_ = static_cast<size_t>(std::clamp<off_t>(whole_records, kRecordSize, kLargestBatchSize));
    records_ = std::make_unique_for_overwrite<uint8_t[]>(batch_size_);
    load_next_records();
  }
  ~DiskRecords() override { close(fd_); }
  DiskRecords(const DiskRecords&) = delete;
  DiskRecords& operator=(const DiskRecords&) = delete;

  int peek() override {
    if (position_ == loaded_ && loaded_ > 0) load_next_records();
    if (loaded_ == 0) return kNoByte;
    const uint8_t byte = records_[position_];
    return byte == kEndOfFileMark ? kNoByte : byte;
  }

  void take() override { ++position_; }

  // The bytes the reading rules take as they stand, up to the first one that ends or shapes a
  // line (0, CR, LF, the end mark) or the end of the batch loaded.
  std::string_view plain_run(size_t longest) {
    if (position_ == loaded_ && loaded_ > 0) load_next_records();
    const size_t end = std::min(loaded_, position_ + longest);
    // Every byte that ends or shapes a line is a control code, below 32; a control code that is
    // none of them (a tab) is passed over and the scan goes on behind it.
    size_t stop = position_;
    for (;;) {
      stop += byte_scans::first_control_byte(records_.get() + stop, end - stop);
      if (stop == end || !kPlainByte[records_[stop]]) break;
      ++stop;
    }
    return {reinterpret_cast<const char*>(records_.get() + position_), stop - position_};
  }

  void take_run(size_t count) { position_ += count; }

  void skip_line_feed() override {
    if (peek() == '\n') take();
  }

 private:
  static constexpr size_t kLargestBatchSize = 512 * kRecordSize;
  static constexpr size_t kDeviceBatchSize = 32 * kRecordSize;

  // A last record that the disk holds only in part reads as if padded with bytes 0. A read that
  // fails part-way keeps the whole records before the failure, and the failure comes only when
  // the reader reaches the record that could not be read: the next load starts there.
  void load_next_records() {
    size_t got = 0;
    const off_t batch = static_cast<off_t>(batch_size_);
    const off_t left = size_at_open_ < 0 ? batch : std::max<off_t>(0, size_at_open_ - next_offset_);
    const size_t wanted = static_cast<size_t>(std::min(left, batch));
    while (got < wanted) {
      ssize_t n = pread(fd_, records_.get() + got, wanted - got, next_offset_ + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const size_t whole = got / kRecordSize * kRecordSize;
        if (whole == 0) raise_host_error(std::system_error(errno, std::generic_category()), DiskAction::read);
        got = whole;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    next_offset_ += static_cast<off_t>(got);
    loaded_ = (got + kRecordSize - 1) / kRecordSize * kRecordSize;
    std::fill(records_.get() + got, records_.get() + loaded_, uint8_t{0});
    position_ = 0;
  }

  int fd_ = -1;
  size_t batch_size_ = 0;  // whole records
  std::unique_ptr<uint8_t[]> records_;
  size_t position_ = 0;
  size_t loaded_ = 0;  // whole records; 0 once the disk has no more
  off_t next_offset_ = 0;
  off_t size_at_open_ = -1;  // -1: not a plain file, read until it ends
};

class DiskInput : public FileChannel {
 public:
  explicit DiskInput(const std::string& path) : records_(path) {}

  Text read_line() override {
    if (records_.peek() == ByteSource::kNoByte) raise_error(kInputPastEnd);
    return read_text_line_from(records_);
  }

  void read_line_into(Text& line) override {
    if (records_.peek() == ByteSource::kNoByte) raise_error(kInputPastEnd);
    read_text_line_into(records_, line_);
    line.exchange(line_);
  }

  bool at_end() override { return records_.peek() == ByteSource::kNoByte; }

 private:
  DiskRecords records_;
  std::string line_;  // the line being read, in the room of the text read into before
};

}  // namespace

std::unique_ptr<FileChannel> open_disk_input(const std::string& path) {
  return std::make_unique<DiskInput>(path);
}

std::string text_of_disk_file(const std::string& path) {
  DiskRecords records(path);
  std::string text;
  for (int byte = records.peek(); byte != ByteSource::kNoByte; byte = records.peek()) {
    text.push_back(static_cast<char>(byte));
    records.take();
  }
  return text;
}

}  // namespace pq
