// Writes a poster file from a drawing kept as text, for the sample posters.
//
//   make_text_poster DRAWING.txt OUTPUT.PIC
//
// In the drawing "#" is a white block and every other character a black one (a visible "."
// keeps trailing blanks from being lost to an editor). Every line is padded with black blocks
// to the longest, as all lines of a poster the editor saves are of one length. The file is
// written through the console's own disk files, so it is byte for byte a file the suite writes:
// CR LF after every line, the end mark, whole 128-byte records.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> poster_rows(const fs::path& drawing) {
  std::ifstream in(drawing);
  std::vector<std::string> rows;
  size_t width = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string row;
    for (char c : line) row += c == '#' ? '*' : ' ';
    width = std::max(width, row.size());
    rows.push_back(row);
  }
  for (std::string& row : rows) row.resize(width, ' ');
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_text_poster DRAWING.txt OUTPUT.PIC\n");
    return 2;
  }
  std::vector<std::string> rows = poster_rows(argv[1]);
  if (rows.empty()) {
    std::fprintf(stderr, "make_text_poster: %s holds no drawing\n", argv[1]);
    return 1;
  }
  fs::path output = fs::absolute(argv[2]);
  // The console writes into the current directory, which is the virtual disk's drive C:.
  if (chdir(output.parent_path().c_str()) != 0) {
    std::perror(output.parent_path().c_str());
    return 1;
  }
  std::unique_ptr<pq::MachineState> machine = pq::make_private_machine();
  pq::Console con(*machine);
  try {
    con.open_file(1, pq::Text(output.filename().string()), "O");
    for (const std::string& row : rows) con.write_file(1, pq::Text(row), true);
    con.close_files();
  } catch (const pq::ConsoleError& error) {
    std::fprintf(stderr, "make_text_poster: %s: %s\n", argv[2],
                 std::string(pq::error_message(error.number)).c_str());
    return 1;
  }
  return 0;
}
