// Writes a poster file from a drawing kept as text, for the sample posters.
//
//   make_text_poster DRAWING.txt OUTPUT.PIC
//
// In the drawing "#" is a white block and every other character a black one (a visible "."
// keeps trailing blanks from being lost to an editor). A line shorter than the longest is black
// to its end, as all lines of a poster the editor saves are of one length. The file is written
// as the suite writes a poster: CR LF after every line, the end mark, whole 128-byte records.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "convert/poster.h"

namespace {

pq::Poster poster_of_drawing(const std::string& drawing) {
  std::ifstream in(drawing);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  pq::Poster poster;
  poster.rows = static_cast<int>(lines.size());
  for (const std::string& line : lines) poster.columns = std::max(poster.columns, static_cast<int>(line.size()));
  poster.white.assign(static_cast<size_t>(poster.rows) * poster.columns, false);
  for (int row = 0; row < poster.rows; ++row) {
    const std::string& line = lines[static_cast<size_t>(row)];
    for (size_t column = 0; column < line.size(); ++column) {
      poster.white[static_cast<size_t>(row) * poster.columns + column] = line[column] == '#';
    }
  }
  return poster;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_text_poster DRAWING.txt OUTPUT.PIC\n");
    return 2;
  }
  pq::Poster poster = poster_of_drawing(argv[1]);
  if (poster.rows == 0) {
    std::fprintf(stderr, "make_text_poster: %s holds no drawing\n", argv[1]);
    return 1;
  }
  if (std::optional<pq::ConvertError> error = pq::write_poster_file(poster, argv[2])) {
    std::fprintf(stderr, "make_text_poster: %s\n", error->message.c_str());
    return 1;
  }
  return 0;
}
