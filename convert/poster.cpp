/*
 * Turns a poster file into a grid of blocks and a grid back into a file. Reading pulls bytes
 * through PosterBytes into the console's line reader, checks each line, and lays the lines out
 * only when the last is in, since the width is that of the longest. Writing first asks
 * place_of_target what the path is: a regular file goes line by line through the console's disk
 * output, after a trial with the same bytes, and a stream gets the bytes of poster_file_bytes in
 * one write.
 */
#include "convert/poster.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "console/console_error.h"
#include "console/file_channel.h"
#include "convert/input_file.h"
#include "convert/output_target.h"
#include "host/dos_names.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// A poster file's bytes as the disk input gives them to the editor: the end mark ends the data,
// and a last record the file holds only in part reads as if filled with bytes 0. Unlike the disk
// input it reads any file in order, a pipe too.
class PosterBytes final : public ByteSource {
 public:
  explicit PosterBytes(InputFile& file) : file_(file) {}

  int peek() override {
    // The buffer is filled again only when all of it has been taken. An end mark is never stepped
    // over here, so once it is reached each further peek says the data has ended.
    if (position_ == loaded_ && !refill()) return kNoByte;
    const uint8_t byte = buffer_[position_];
    return byte == kEndOfFileMark ? kNoByte : byte;
  }
  // Valid only after a peek that gave a byte: peek does the refilling, and a position moved past
  // loaded_ would no longer equal it.
  void take() override { ++position_; }
  void skip_line_feed() override {
    if (peek() == '\n') take();
  }

 private:
  bool refill() {
    if (ended_) return false;
    position_ = 0;
    loaded_ = file_.read(buffer_.data(), buffer_.size());
    if (loaded_ == 0) {
      ended_ = true;
      // With 128-byte records, a file of 300 bytes has 44 in its last record and gets 84 zeros;
      // one of 256 bytes, or an empty one, gets none thanks to the outer remainder.
      const size_t short_by = (kRecordSize - read_ % kRecordSize) % kRecordSize;
      std::fill(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(short_by), uint8_t{0});
      // After a failed read nothing is filled in: the data just ends, and read_poster_file asks
      // the file whether it failed.
      loaded_ = file_.failed() ? 0 : short_by;
    }
    read_ += loaded_;
    return loaded_ > 0;
  }

  InputFile& file_;
  std::array<uint8_t, 64 * 1024> buffer_{};
  size_t position_ = 0;
  size_t loaded_ = 0;
  size_t read_ = 0;
  bool ended_ = false;
};

std::optional<ConvertError> check_blocks(const std::string& line, size_t row, const std::string& path) {
  // An empty line passes too, and becomes a wholly black row.
  if (line.find_first_not_of("* ") == std::string::npos) return std::nullopt;
  return ConvertError{shown_path(path) + ": line " + std::to_string(row + 1) +
                      " holds a character other than \"*\" and \" \", so it is no poster"};
}

std::optional<ConvertError> write_through_console(const Poster& poster, const TargetPlace& place) {
  if (std::optional<ConvertError> refused = check_disk_takes(place, poster_file_bytes(poster))) return refused;
  try {
    std::unique_ptr<FileChannel> file = open_disk_output(place.folder, place.host_name, "");
    for (int row = 0; row < poster.rows; ++row) {
      std::string line(static_cast<size_t>(poster.columns), ' ');
      for (int column = 0; column < poster.columns; ++column) {
        if (poster.at(column, row)) line[static_cast<size_t>(column)] = '*';
      }
      file->write(Text(std::move(line)), true);
    }
    // Closed inside the try, so that a failure that shows only now is reported like one from a
    // write.
    file->close();
  } catch (const ConsoleError& failure) {
    // The disk took the same bytes a moment ago: what fails now fails in the console's words.
    return ConvertError{shown_path(place.path) + ": cannot be written: " + std::string(error_message(failure.number))};
  } catch (const FileLost& lost) {
    return ConvertError{shown_path(place.path) + ": cannot be written: " + std::string(error_message(lost.error_number))};
  }
  return std::nullopt;
}

}  // namespace

std::variant<Poster, ConvertError> read_poster_file(const std::string& path, int most_rows) {
  std::optional<InputFile> file;
  if (std::optional<ConvertError> refused = InputFile::open(path, &file)) return *refused;
  PosterBytes bytes(*file);
  std::string blocks;  // the lines one after another
  std::vector<size_t> ends;
  Poster poster;
  while (bytes.peek() != ByteSource::kNoByte) {
    const std::string line = read_text_line_from(bytes).bytes();
    if (std::optional<ConvertError> foreign = check_blocks(line, ends.size(), path)) return *foreign;
    // Tested before the line is added: with most_rows 200 the 201st line is refused, while exactly
    // 200 pass.
    if (ends.size() >= static_cast<size_t>(most_rows)) {
      return ConvertError{shown_path(path) + ": the poster has more than " + std::to_string(most_rows) +
                          " rows, too many for a picture at that block size"};
    }
    blocks += line;
    // Lines of 2, 1 and 0 blocks give ends 2, 3 and 3, so an empty line still counts as a row.
    ends.push_back(blocks.size());
    poster.columns = std::max(poster.columns, static_cast<int>(line.size()));
  }
  // Must come before the poster is built, or the rows read before a failure would pass for a whole
  // poster.
  if (file->failed()) return file->failure();
  // True of a file without lines and of one with empty lines only.
  if (poster.columns == 0) return ConvertError{shown_path(path) + ": the poster has no blocks"};
  poster.rows = static_cast<int>(ends.size());
  poster.white.assign(static_cast<size_t>(poster.columns) * poster.rows, false);
  size_t from = 0;
  // The step sets `from` to the end of the row just done and then moves to the next row. Blocks
  // past a short line's end keep the false they were assigned.
  for (size_t row = 0; row < ends.size(); from = ends[row++]) {
    for (size_t at = from; at < ends[row]; ++at) {
      poster.white[row * poster.columns + (at - from)] = blocks[at] == '*';
    }
  }
  return poster;
}

std::string poster_file_bytes(const Poster& poster) {
  std::string bytes;
  for (int row = 0; row < poster.rows; ++row) {
    for (int column = 0; column < poster.columns; ++column) bytes += poster.at(column, row) ? '*' : ' ';
    bytes += "\r\n";
  }
  bytes.push_back(static_cast<char>(kEndOfFileMark));
  // Rounds up to whole records. A poster of 133 x 200 has 200 lines of 135 bytes and one end mark,
  // 27,001 bytes, and grows to 27,008 with seven more marks.
  bytes.resize((bytes.size() + kRecordSize - 1) / kRecordSize * kRecordSize, static_cast<char>(kEndOfFileMark));
  return bytes;
}

std::optional<std::string> unseen_name_reason(const std::string& host_name) {
  if (dos_name_of_host_file(host_name)) return std::nullopt;
  return "the suite's drive shows only files with an 8+3 name (up to 8 characters, a dot and up to "
         "3 more, such as PHOTO.PIC), so the editor and the displayer would not see \"" +
         host_name + "\"; --any-name writes it all the same";
}

std::optional<ConvertError> write_poster_file(const Poster& poster, const std::string& path, PosterWriting writing) {
  auto placed = place_of_target(path);
  if (auto* refused = std::get_if<ConvertError>(&placed)) return *refused;
  const TargetPlace& place = std::get<TargetPlace>(placed);
  if (place.kind == TargetPlace::Kind::replaced_file) {
    if (!writing.any_name) {
      // The name judged is the one in the path as given, so for a link it is the link's own name
      // and not that of the file it leads to.
      if (std::optional<std::string> reason = unseen_name_reason(fs::path(path).filename().string())) {
        return ConvertError{shown_path(path) + ": " + *reason};
      }
    }
    return write_through_console(poster, place);
  }
  try {
    const std::string bytes = poster_file_bytes(poster);
    std::unique_ptr<OutputTarget> target = open_target(place);
    target->write(bytes.data(), bytes.size());
    target->finish();
  } catch (const std::system_error& failure) {
    return write_failure(path, failure.code().value());
  }
  return std::nullopt;
}

}  // namespace pq
