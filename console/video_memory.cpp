#include "console/video_memory.h"

#include <cstring>

#include "machine/character_rom.h"
#include "machine/monitor_bell.h"

namespace pq {
namespace {

constexpr int kCellSize = 8;         // pixels across and down of a character cell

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
    uint8_t bits = kCharacterRom[code][line];
    uint8_t* pixel = &video.pixels[top + line][left];
    for (int x = 0; x < kCellSize; ++x) pixel[x] = (bits & (0x80 >> x)) ? foreground : 0;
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
