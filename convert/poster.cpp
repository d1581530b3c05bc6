#include "convert/poster.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "console/console_error.h"
#include "console/file_channel.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

std::string failure_text(const std::string& path, const ConsoleError& failure) {
  return path + ": " + std::string(error_message(failure.number));
}

std::optional<ConvertError> check_blocks(const std::vector<Text>& lines, const std::string& path) {
  for (size_t row = 0; row < lines.size(); ++row) {
    const std::string& bytes = lines[row].bytes();
    if (bytes.find_first_not_of("* ") != std::string::npos) {
      return ConvertError{path + ": line " + std::to_string(row + 1) +
                          " holds a character other than \"*\" and \" \", so it is no poster"};
    }
  }
  return std::nullopt;
}

}  // namespace

std::variant<Poster, ConvertError> read_poster_file(const std::string& path) {
  if (!fs::is_regular_file(path)) return ConvertError{path + ": no such poster file"};
  std::vector<Text> lines;
  try {
    std::unique_ptr<FileChannel> file = open_disk_input(path);
    while (!file->at_end()) lines.push_back(file->read_line());
  } catch (const ConsoleError& failure) {
    return ConvertError{failure_text(path, failure)};
  }
  if (std::optional<ConvertError> foreign = check_blocks(lines, path)) return *foreign;
  Poster poster;
  poster.rows = static_cast<int>(lines.size());
  for (const Text& line : lines) poster.columns = std::max(poster.columns, line.length());
  if (poster.columns == 0) return ConvertError{path + ": the poster has no blocks"};
  poster.white.assign(static_cast<size_t>(poster.columns) * poster.rows, false);
  for (int row = 0; row < poster.rows; ++row) {
    const std::string& bytes = lines[static_cast<size_t>(row)].bytes();
    for (size_t column = 0; column < bytes.size(); ++column) {
      poster.white[static_cast<size_t>(row) * poster.columns + column] = bytes[column] == '*';
    }
  }
  return poster;
}

std::optional<ConvertError> write_poster_file(const Poster& poster, const std::string& path) {
  const fs::path target(path);
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
  try {
    std::unique_ptr<FileChannel> file = open_disk_output(folder, target.filename().string(), "");
    for (int row = 0; row < poster.rows; ++row) {
      std::string line(static_cast<size_t>(poster.columns), ' ');
      for (int column = 0; column < poster.columns; ++column) {
        if (poster.at(column, row)) line[static_cast<size_t>(column)] = '*';
      }
      file->write(Text(std::move(line)), true);
    }
    file->close();
  } catch (const ConsoleError& failure) {
    return ConvertError{failure_text(path, failure)};
  } catch (const FileLost& lost) {
    return ConvertError{failure_text(path, ConsoleError{lost.error_number})};
  }
  return std::nullopt;
}

}  // namespace pq
