#pragma once
// A poster as blocks, and the poster file it is read from and written to: the file the editor
// saves and loads and the displayer shows (one line a row, "*" a white block, " " a black one,
// CR LF after every line, the end mark, whole 128-byte records).

#include <optional>
#include <string>
#include <variant>
#include <vector>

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

struct ConvertError {
  std::string message;
};

// Reads the file as the editor's load reads it. A line shorter than the longest is black to
// its end; a character other than "*" and " " makes it no poster.
std::variant<Poster, ConvertError> read_poster_file(const std::string& path);

// Writes the poster beside `path` and renames it over `path` once it is whole, so a failure
// leaves whatever was there before. Every line as long as the poster is wide, as the editor
// saves it.
std::optional<ConvertError> write_poster_file(const Poster& poster, const std::string& path);

}  // namespace pq
