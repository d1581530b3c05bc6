#pragma once
// The adapter's frame scaled into the window's own pixels, by repeating pixels (the nearest
// frame pixel for every window pixel), and only where the frame changed: a blinking cursor
// repaints its one cell, not the window. The window's pixels are plain 0xRRGGBB words, so the
// same picture comes out on any machine, with or without a graphics card.

#include <cstdint>
#include <optional>
#include <vector>

#include "monitor/window/native_frame.h"
#include "monitor/window/picture_layout.h"

namespace pq {

// A rectangle of frame pixels.
struct FrameArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const FrameArea&, const FrameArea&) = default;
};

// The smallest rectangle that holds every pixel in which the two frames differ; the whole of
// `next` when their sizes differ; nothing when they are the same.
std::optional<FrameArea> changed_area(const NativeFrame& shown, const NativeFrame& next);

// Where each window pixel of the picture's place takes its colour from: the frame pixel under
// its centre.
class PictureScaler {
 public:
  PictureScaler(int frame_width, int frame_height, PictureRect place);

  // The window pixels whose colour comes from the frame area, in window coordinates; empty
  // (width 0) when none does.
  PictureRect window_area_of(const FrameArea& area) const;
  // The window pixels of `area` (a part of the place) painted from the frame into `window`,
  // `pitch` words a row.
  void paint(const NativeFrame& frame, const PictureRect& area, uint32_t* window, int pitch) const;
  // The same pixels into `out`, the area's top left pixel first, `pitch` words a row.
  void paint_at(const NativeFrame& frame, const PictureRect& area, uint32_t* out, int pitch) const;

  int frame_column_of(int window_x) const;
  int frame_row_of(int window_y) const;

 private:
  int frame_width_;
  int frame_height_;
  PictureRect place_;
};

}  // namespace pq
