#include "console/video_memory.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "machine/character_rom.h"
#include "machine/monitor_bell.h"

namespace pq {
namespace {

constexpr int kCellSize = 8;         // pixels across and down of a character cell

// A glyph line's 8 bits as its 8 pixels, 1 where a bit is set, in the order they lie in memory
// (the line's high bit is its leftmost pixel). Times the foreground colour that is a line of the
// cell, drawn in one store: a program that writes a status line row after row draws thousands
// of characters in a breath.
constexpr std::array<uint64_t, 256> kPixelsOfBits = [] {
  std::array<uint64_t, 256> spread{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < kCellSize; ++x) {
      const int byte = std::endian::native == std::endian::little ? x : kCellSize - 1 - x;
      if (bits & (0x80u >> x)) spread[bits] |= uint64_t{1} << (8 * byte);
    }
  }
  return spread;
}();

void clear_pixel_lines(VideoState& video, int first_line, int line_count) {
  std::memset(video.pixels[first_line], 0, static_cast<size_t>(line_count) * kMaxPixelColumns);
}

}  // namespace

void clear_text_rows(VideoState& video, int first_row, int last_row) {
  int rows = last_row - first_row + 1;
  std::memset(video.cells[first_row - 1], ' ', static_cast<size_t>(rows) * kMaxTextColumns);
  clear_pixel_lines(video, (first_row - 1) * kCellSize, rows * kCellSize);
}

void draw_character(VideoState& video, int row, int column, uint8_t code) {
  if (!is_graphics_mode(video.mode)) {
    video.cells[row - 1][column - 1] = code;
    return;
  }
  const uint8_t foreground = foreground_colour_of(video.mode);
  const int left = (column - 1) * kCellSize;
  const int top = (row - 1) * kCellSize;
  for (int line = 0; line < kCellSize; ++line) {
    const uint64_t pixels = kPixelsOfBits[kCharacterRom[code][line]] * foreground;
    std::memcpy(&video.pixels[top + line][left], &pixels, sizeof pixels);
  }
}

void scroll_text_area(VideoState& video) {
  if (!is_graphics_mode(video.mode)) {
    std::memmove(video.cells[0], video.cells[1], (kLastScrollingRow - 1) * kMaxTextColumns);
    std::memset(video.cells[kLastScrollingRow - 1], ' ', kMaxTextColumns);
    return;
  }
  const int scrolled_lines = (kLastScrollingRow - 1) * kCellSize;  // lines 8..191 move to 0..183
  std::memmove(video.pixels[0], video.pixels[kCellSize],
               static_cast<size_t>(scrolled_lines) * kMaxPixelColumns);
  clear_pixel_lines(video, scrolled_lines, kCellSize);
}

void picture_changed(MachineState& machine) {
  // Sequentially consistent, as the monitor's bell needs: the new generation is in place before
  // the bell looks whether a monitor sleeps.
  machine.video.generation.fetch_add(1);
  ring_monitor(machine);
}

}  // namespace pq
