#pragma once
// A poster as blocks, and the poster file it is read from and written to: the file the editor
// saves and loads and the displayer shows (one line a row, "*" a white block, " " a black one,
// CR LF after every line, the end mark, whole 128-byte records).

#include <climits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "convert/convert_error.h"

namespace pq {

// The largest poster a drawing made with moves alone reaches, and so what a picture becomes.
inline constexpr int kPosterColumns = 133;
inline constexpr int kPosterRows = 200;

struct Poster {
  int columns = 0;
  int rows = 0;
  std::vector<bool> white;  // row by row

  bool at(int column, int row) const { return white[static_cast<size_t>(row) * columns + column]; }
};

// Reads the file ("-" standard input) as the editor's load reads it. A line shorter than the
// longest is black to its end; a character other than "*" and " " makes it no poster. A file of
// more than `most_rows` lines is refused as soon as it has them.
std::variant<Poster, ConvertError> read_poster_file(const std::string& path, int most_rows = INT_MAX);

// The bytes of the poster's file as the editor saves it: every line as long as the poster is
// wide.
std::string poster_file_bytes(const Poster& poster);

struct PosterWriting {
  // Without it, a file whose name the suite's drive cannot show (no 8+3 name) is refused.
  bool any_name = false;
};

// Writes the poster to `path` as output_target.h says: a regular file through the console's own
// disk output (the editor's save, which replaces the old file only when whole), anything else
// straight through.
std::optional<ConvertError> write_poster_file(const Poster& poster, const std::string& path,
                                              PosterWriting writing = {});

// Why the programs would not see a poster of this host file name, when they would not.
std::optional<std::string> unseen_name_reason(const std::string& host_name);

}  // namespace pq
