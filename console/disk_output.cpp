// A disk file open for output: a save that replaces the old file only when it is closed whole.
#include <optional>
#include <system_error>

#include "console/console_error.h"
#include "console/file_channel.h"
#include "console/host_errors.h"
#include "host/replacing_file.h"

namespace pq {
namespace {

class DiskOutput : public FileChannel {
 public:
  DiskOutput(const std::string& folder, const std::string& host_name, const std::string& kept_text) {
    remove_save_leftovers(folder);
    try {
      file_.emplace(folder, host_name);
    } catch (const std::system_error& failure) {
      raise_host_error(failure, DiskAction::create);
    }
    buffer_ = kept_text;
    write_full_records();
  }

  void write(const Text& text, bool line_end) override {
    buffer_ += text.bytes();
    if (line_end) buffer_ += "\r\n";
    write_full_records();
  }

  // The end mark goes into the buffer and the last record is written whole; the rest of it
  // repeats the mark, so the bytes behind the text all say "end".
  void close() override {
    buffer_.push_back(static_cast<char>(kEndOfFileMark));
    buffer_.resize((buffer_.size() + kRecordSize - 1) / kRecordSize * kRecordSize,
                   static_cast<char>(kEndOfFileMark));
    write_full_records();
    try {
      file_->commit();
    } catch (const std::system_error& failure) {
      file_.reset();
      raise_host_error(failure, DiskAction::write);
    }
    file_.reset();
  }

  // At an end nobody hears of a failure, but a save that can be finished still is.
  void close_quietly() noexcept override {
    try {
      if (file_) close();
    } catch (...) {
      file_.reset();
    }
  }

 private:
  // A record the disk refuses ends the save: the file is closed, the old one left as it was.
  // A full disk keeps the records written before it filled, but only where no old file is
  // replaced: they are all there is of the new one.
  void write_full_records() {
    size_t done = 0;
    try {
      for (; buffer_.size() - done >= static_cast<size_t>(kRecordSize); done += kRecordSize) {
        file_->write(buffer_.data() + done, kRecordSize);
      }
    } catch (const std::system_error& failure) {
      const int number = error_number_for(failure.code().value(), DiskAction::write);
      if (number == kDiskFull) file_->keep_what_was_written();
      file_.reset();
      throw FileLost{number};
    }
    buffer_.erase(0, done);
  }

  std::optional<ReplacingFile> file_;
  std::string buffer_;
};

}  // namespace

std::unique_ptr<FileChannel> open_disk_output(const std::string& folder, const std::string& host_name,
                                              const std::string& kept_text) {
  return std::make_unique<DiskOutput>(folder, host_name, kept_text);
}

}  // namespace pq
