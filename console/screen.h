#pragma once
// The screen, the keyboard poll, the speaker's beep and the pixels: the console services that
// every program writes its screens with. All of it reads and writes only the machine's state.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "console/text.h"
#include "machine/machine_state.h"
#include "console/video_memory.h"
#include "machine/video_modes.h"

namespace pq {

// What follows a printed item.
enum class ItemEnd { stay, next_zone, line_end };

class Screen {
 public:
  explicit Screen(MachineState& machine);

  // Program start: the text mode of the adapter's width, a cleared screen, key line off, cursor
  // hidden; the mode is remembered as the start mode.
  void open_console();
  // Program end: key line off, back to the start mode unless the screen is kept, tone off,
  // cursor shown.
  void close_console(bool keep_screen);

  void clear_screen();
  void set_screen_mode(int mode);     // 0 text of the current width, 1, 2; else error 5
  void set_text_width(int columns);   // 40 or 80, else error 5
  void hide_key_line();
  void move_cursor(int row, int column);  // error 5 outside the grid

  void print_text(const Text& text, ItemEnd end);
  // A 16-bit integer; a value outside -32768 to 32767 is error 6.
  void print_number(int number, ItemEnd end);
  // A single-precision real, in the 7-significant-digit format.
  void print_number(float number, ItemEnd end);
  void print_number(double number, ItemEnd end) { print_number(static_cast<float>(number), end); }
  void tab_to_column(int column);

  // The waiting keystroke as a text of 0, 1 or 2 characters. When there is none it gives the
  // empty text, after the idle wait below.
  Text poll_key();

  // Inline up to the pixel: the programs paint and read once for every block of a poster, and
  // most paints find the colour already there.
  void set_pixel(int x, int y) { paint_pixel(x, y, foreground_colour_of(machine_.video.mode)); }
  void clear_pixel(int x, int y) { paint_pixel(x, y, 0); }
  // The pixels (x, y), (x + 1, y), ... painted as `set_pixel` paints them where `lit` holds a
  // value other than `unlit` and as `clear_pixel` where it holds `unlit`, in one step: a poster
  // line loaded is one change of the picture, not one per block, and its blocks ("*" and " ")
  // are painted as they stand.
  void paint_pixel_run(int x, int y, std::span<const uint8_t> lit, uint8_t unlit = 0);
  // The colour of a pixel; -1 off the screen.
  int16_t pixel_at(int x, int y) {
    require_graphics_mode();
    if (!on_screen(x, y)) return -1;
    return machine_.video.pixels[y][x];
  }
  // The pixel lines first_line to first_line + count - 1, whole, appended to `lines` line after
  // line: what `pixel_at` gives for each of their pixels, read at once. Lines off the screen
  // add nothing.
  void copy_pixel_lines(int first_line, int count, std::vector<uint8_t>& lines);
  // Pixel line `line` as it stands, to be looked at before the next change of the screen; empty
  // off the screen.
  std::span<const uint8_t> pixel_line(int line) {
    require_graphics_mode();
    if (line < 0 || line >= kPixelRows) return {};
    return {machine_.video.pixels[line], static_cast<size_t>(pixel_width_of(machine_.video.mode))};
  }

  // The one rule by which every character reaches the screen: a glyph drawn at the cursor, or a
  // control code (7, 9, 10, 12, 13, 28, 29) acted on.
  void write_character(uint8_t code);
  // Column 1 of the next row, scrolling rows 1 to 24 from row 24 or 25.
  void end_line();
  // Starts a tone of the speaker once an earlier one has ended; a break during that wait ends
  // the program.
  void sound(ToneKind kind);

  // How often the text area has scrolled so far: a picture that did not scroll changed only
  // where something was drawn on it.
  uint32_t scrolls() const { return scrolls_; }
  int cursor_row() const;
  int cursor_column() const;
  int text_width() const;
  // Whether the screen is in a mode of pixels, where pixel_at can read them.
  bool shows_pixels() const { return is_graphics_mode(machine_.video.mode); }
  MachineState& machine() { return machine_; }

  // What `poll_key` does after it found the buffer empty, before it returns the empty text.
  // By default it sleeps on the machine's key-arrival signal until a key or a break comes, so
  // that a program spinning in its key loop costs nothing. Tests put their own in.
  void set_idle_wait(std::function<void()> idle_wait);

 private:
  // Switches the adapter to a mode: the whole screen cleared, the cursor at row 1, column 1.
  void switch_mode(VideoMode mode);
  void place_cursor(int row, int column);
  // One column right; past the last column, column 1 of the next row.
  void advance_cursor();
  void back_one_column();
  void write_tab();
  void wait_for_earlier_tone();
  void finish_item(ItemEnd end);
  void go_to_next_zone();
  void paint_pixel(int x, int y, uint8_t colour) {
    require_graphics_mode();
    // Off the screen nothing is painted, and that is no error.
    if (!on_screen(x, y)) return;
    uint8_t& pixel = machine_.video.pixels[y][x];
    if (pixel == colour) return;
    pixel = colour;
    tell_picture_changed();
  }
  bool on_screen(int x, int y) const {
    return x >= 0 && x < pixel_width_of(machine_.video.mode) && y >= 0 && y < kPixelRows;
  }
  void require_graphics_mode() const {
    if (!is_graphics_mode(machine_.video.mode)) [[unlikely]] raise_illegal_function_call();
  }
  void tell_picture_changed();
  // While an item is printed the cursor's steps only note that the monitor is owed a ring;
  // the item's end rings once.
  void ring_if_owed();

  MachineState& machine_;
  uint32_t scrolls_ = 0;
  bool ring_held_ = false;
  bool ring_owed_ = false;
  VideoMode start_mode_ = VideoMode::text80;
  std::function<void()> idle_wait_;
};

}  // namespace pq
