/*
 * Finds what changed between two frames, maps it to window pixels and paints those by repeating
 * frame pixels. A changed_area result goes through window_area_of, whose rectangle paint or
 * paint_at then fills. Both directions of the mapping rest on nearest_source, so the area found
 * and the pixels painted agree. The scaler keeps only the sizes and the place, so a new frame size
 * or place needs a new scaler.
 */
#include "monitor/window/picture_scaler.h"

#include <algorithm>

namespace pq {
namespace {

// The frame index under the centre of window step `step` of `steps` over `size` frame pixels.
int nearest_source(int step, int steps, int size) {
  // The centre is step + 1/2, doubled here to stay in whole numbers: 4 pixels over 6 steps give 0,
  // 1, 1, 2, 3, 3. The clamp gives steps outside the place the nearest edge pixel.
  const int64_t source = (2 * static_cast<int64_t>(step) + 1) * size / (2 * static_cast<int64_t>(steps));
  return static_cast<int>(std::clamp<int64_t>(source, 0, size - 1));
}

// The first step of `steps` whose source is at least `source`; `steps` when none is.
int first_step_from(int source, int steps, int size) {
  // Halving works because the source never falls as the step rises. With 4 pixels over 6 steps,
  // source 2 starts at step 3 and source 4 gives 6, the end.
  int low = 0, high = steps;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (nearest_source(middle, steps, size) >= source) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

}  // namespace

std::optional<FrameArea> changed_area(const NativeFrame& shown, const NativeFrame& next) {
  if (shown.width != next.width || shown.height != next.height ||
      shown.pixels.size() != next.pixels.size()) {
    return FrameArea{0, 0, next.width, next.height};
  }
  int top = -1, bottom = -1, left = next.width, right = -1;
  for (int y = 0; y < next.height; ++y) {
    const Rgb* a = &shown.pixels[static_cast<size_t>(y) * next.width];
    const Rgb* b = &next.pixels[static_cast<size_t>(y) * next.width];
    if (std::equal(a, a + next.width, b)) continue;
    if (top < 0) top = y;
    bottom = y;
    // The row is known to differ, so both scans stop inside it without a bounds check.
    int first = 0;
    while (a[first] == b[first]) ++first;
    int last = next.width - 1;
    while (a[last] == b[last]) --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (top < 0) return std::nullopt;
  return FrameArea{left, top, right - left + 1, bottom - top + 1};
}

PictureScaler::PictureScaler(int frame_width, int frame_height, PictureRect place)
    : frame_width_(frame_width), frame_height_(frame_height), place_(place) {}

int PictureScaler::frame_column_of(int window_x) const {
  return nearest_source(window_x - place_.x, place_.width, frame_width_);
}

int PictureScaler::frame_row_of(int window_y) const {
  return nearest_source(window_y - place_.y, place_.height, frame_height_);
}

PictureRect PictureScaler::window_area_of(const FrameArea& area) const {
  if (place_.width <= 0 || place_.height <= 0 || area.width <= 0 || area.height <= 0) return {};
  const int left = first_step_from(area.x, place_.width, frame_width_);
  // The end is the first step of the pixel after the area: columns 1 and 2 of 4 over 6 steps cover
  // steps 1 up to 4, exclusive.
  const int right = first_step_from(area.x + area.width, place_.width, frame_width_);
  const int top = first_step_from(area.y, place_.height, frame_height_);
  const int bottom = first_step_from(area.y + area.height, place_.height, frame_height_);
  // In a shrunk picture a frame pixel can lie under no centre: 6 over 4 steps takes 0, 2, 3, 5, so
  // column 1 alone gives an empty area.
  if (right <= left || bottom <= top) return {};
  return {place_.x + left, place_.y + top, right - left, bottom - top};
}

void PictureScaler::paint(const NativeFrame& frame, const PictureRect& area, uint32_t* window,
                          int pitch) const {
  if (area.width <= 0 || area.height <= 0) return;
  paint_at(frame, area, window + static_cast<ptrdiff_t>(area.y) * pitch + area.x, pitch);
}

// The frame must have the size given to the constructor, since the mapped columns and rows index
// its pixels directly.
void PictureScaler::paint_at(const NativeFrame& frame, const PictureRect& area, uint32_t* out_origin,
                             int pitch) const {
  if (area.width <= 0 || area.height <= 0) return;
  // The columns are the same for every row, and a row repeated down is copied.
  thread_local std::vector<int> columns;
  columns.resize(static_cast<size_t>(area.width));
  for (int x = 0; x < area.width; ++x) columns[static_cast<size_t>(x)] = frame_column_of(area.x + x);
  // No source row is negative, so the first row is always painted from the frame.
  int painted_source = -1;
  const uint32_t* painted_row = nullptr;
  for (int y = area.y; y < area.y + area.height; ++y) {
    uint32_t* out = out_origin + static_cast<ptrdiff_t>(y - area.y) * pitch;
    const int source = frame_row_of(y);
    // The copy reads the output row painted earlier in this call, so it must still be intact.
    if (source == painted_source) {
      std::copy(painted_row, painted_row + area.width, out);
      continue;
    }
    const Rgb* in = &frame.pixels[static_cast<size_t>(source) * frame.width];
    for (int x = 0; x < area.width; ++x) out[x] = in[columns[static_cast<size_t>(x)]];
    painted_source = source;
    painted_row = out;
  }
}

}  // namespace pq
