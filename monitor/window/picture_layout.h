#pragma once
// Where the adapter's picture goes in the window. A CGA monitor shows the 640 x 200 and the
// 320 x 200 pictures on the same 4:3 screen, so its pixels are taller than wide (2.4 times in
// the 640-pixel mode). The window keeps that shape and, where the window is large enough,
// scales by whole steps across and down, so every pixel of the picture covers the same block of
// screen pixels and the glyphs stay crisp. What the picture does not fill stays black.

namespace pq {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// How far a whole-step picture may stray from 4:3: 640 x 200 doubled across and five times down
// (1280 x 1000) is 4 % flatter, which no eye tells from a monitor's own adjustment.
inline constexpr double kAspectTolerance = 0.05;

// The picture's place in a window (or full screen) of the given size in screen pixels,
// centred. Preferred in this order, each taken when it is at least 80 % as wide as the exact
// 4:3 fit: whole steps on both axes, then whole steps across with the height fitted to 4:3,
// then the exact 4:3 fit.
PictureRect fit_picture(int native_width, int native_height, int window_width, int window_height);

// Whole steps across and down that give the picture the screen's 4:3 shape within
// kAspectTolerance, the smallest that do: 2 and 5 for 640 x 200, 4 and 5 for 320 x 200, so
// both come out as 1280 x 1000. Screenshots are written at this size.
struct WholeSteps {
  int across = 1;
  int down = 1;

  friend bool operator==(const WholeSteps&, const WholeSteps&) = default;
};
WholeSteps screen_shape_steps(int native_width, int native_height);

// The window's size at start: the picture fitted into the desktop's usable area.
struct WindowSize {
  int width = 0;
  int height = 0;
};
WindowSize initial_window_size(int usable_width, int usable_height);

}  // namespace pq
