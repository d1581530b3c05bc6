// Draws a banner poster of large letters: each line of text in the adapter's own glyphs, every
// glyph pixel a block of SCALE_X x SCALE_Y, the lines centred, inside a double frame.
//
//   make_banner_poster OUTPUT.PIC SCALE_X SCALE_Y LINE...

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/poster.h"
#include "machine/character_rom.h"

namespace {

constexpr int kGlyph = 8;
constexpr int kFrame = 4;    // blocks from the edge to the text: line, gap, line, gap
constexpr int kLineGap = 4;  // blocks between two lines of text

bool glyph_pixel(unsigned char code, int x, int y) {
  return (pq::kCharacterRom[code][y] >> (kGlyph - 1 - x)) & 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: make_banner_poster OUTPUT.PIC SCALE_X SCALE_Y LINE...\n");
    return 2;
  }
  const int scale_x = std::atoi(argv[2]), scale_y = std::atoi(argv[3]);
  std::vector<std::string> lines(argv + 4, argv + argc);
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  pq::Poster poster;
  poster.columns = static_cast<int>(longest) * kGlyph * scale_x + 2 * kFrame;
  poster.rows = static_cast<int>(lines.size()) * (kGlyph * scale_y + kLineGap) - kLineGap + 2 * kFrame;
  if (scale_x < 1 || scale_y < 1 || poster.columns > pq::kPosterColumns ||
      poster.rows > pq::kPosterRows) {
    std::fprintf(stderr, "make_banner_poster: the banner does not fit the canvas\n");
    return 2;
  }
  poster.white.assign(static_cast<size_t>(poster.columns) * poster.rows, false);
  auto paint = [&](int x, int y) { poster.white[static_cast<size_t>(y) * poster.columns + x] = true; };
  // The frame: an outer and an inner line with a black line between them.
  for (int x = 0; x < poster.columns; ++x) {
    for (int y : {0, 2, poster.rows - 3, poster.rows - 1}) paint(x, y);
  }
  for (int y = 0; y < poster.rows; ++y) {
    for (int x : {0, 2, poster.columns - 3, poster.columns - 1}) paint(x, y);
  }
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    const int left = kFrame + (static_cast<int>(longest - line.size()) * kGlyph * scale_x) / 2;
    const int top = kFrame + static_cast<int>(index) * (kGlyph * scale_y + kLineGap);
    for (size_t character = 0; character < line.size(); ++character) {
      for (int gy = 0; gy < kGlyph; ++gy) {
        for (int gx = 0; gx < kGlyph; ++gx) {
          if (!glyph_pixel(static_cast<unsigned char>(line[character]), gx, gy)) continue;
          for (int dy = 0; dy < scale_y; ++dy) {
            for (int dx = 0; dx < scale_x; ++dx) {
              paint(left + (static_cast<int>(character) * kGlyph + gx) * scale_x + dx,
                    top + gy * scale_y + dy);
            }
          }
        }
      }
    }
  }
  if (std::optional<pq::ConvertError> error = pq::write_poster_file(poster, argv[1])) {
    std::fprintf(stderr, "make_banner_poster: %s\n", error->message.c_str());
    return 1;
  }
  return 0;
}
