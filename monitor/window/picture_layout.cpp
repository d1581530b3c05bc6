/*
 * Works out where a picture goes in a window and which whole steps bring it to 4:3. fit_picture
 * measures the exact 4:3 fit first, then tries whole steps on both axes, then across only, and
 * centres the first result wide enough beside that fit. screen_shape_steps applies the same aspect
 * test with no window to fit, and initial_window_size runs fit_picture on the desktop's area. No
 * state is kept between calls.
 */
#include "monitor/window/picture_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace pq {
namespace {

constexpr double kScreenAspect = 4.0 / 3.0;
// A whole-step picture is preferred over the exact fit as long as it is this wide, compared
// with the exact fit: a slightly smaller but even picture reads better than a larger uneven one.
constexpr double kPreferredShare = 0.8;

struct Size {
  int width = 0;
  int height = 0;
};

// Starts from the full width and turns to the full height only when that comes out too tall: 1920
// x 1080 would need 1440 lines, so the fit is 1440 x 1080.
Size exact_fit(int window_width, int window_height) {
  int width = window_width;
  int height = static_cast<int>(std::lround(width / kScreenAspect));
  if (height > window_height) {
    height = window_height;
    width = static_cast<int>(std::lround(height * kScreenAspect));
  }
  return {std::max(width, 1), std::max(height, 1)};
}

bool near_screen_aspect(int width, int height) {
  return std::abs(static_cast<double>(width) / height / kScreenAspect - 1.0) <= kAspectTolerance;
}

std::optional<Size> whole_steps_both(int native_width, int native_height, int window_width,
                                     int window_height) {
  // Every pair that fits is tried, because the widest may have no height within tolerance: 640 x
  // 200 in 1920 x 1080 gives 1280 x 1000, as three steps across would need about 1440 lines.
  std::optional<Size> best;
  for (int across = 1; across * native_width <= window_width; ++across) {
    for (int down = 1; down * native_height <= window_height; ++down) {
      Size size{across * native_width, down * native_height};
      if (!near_screen_aspect(size.width, size.height)) continue;
      if (!best || size.width * size.height > best->width * best->height) best = size;
    }
  }
  return best;
}

std::optional<Size> whole_steps_across(int native_width, int window_width, int window_height) {
  // Counting down from the widest makes the first height that fits the largest picture.
  for (int across = window_width / native_width; across >= 1; --across) {
    Size size{across * native_width,
              static_cast<int>(std::lround(across * native_width / kScreenAspect))};
    if (size.height <= window_height) return size;
  }
  return std::nullopt;
}

PictureRect centred(Size size, int window_width, int window_height) {
  return {(window_width - size.width) / 2, (window_height - size.height) / 2, size.width,
          size.height};
}

}  // namespace

PictureRect fit_picture(int native_width, int native_height, int window_width, int window_height) {
  // A native size of 0 would divide by zero or keep the step loops from ending.
  if (native_width <= 0 || native_height <= 0 || window_width <= 0 || window_height <= 0) {
    return {};
  }
  const Size exact = exact_fit(window_width, window_height);
  // For 640 x 200 in 1024 x 768 this is 820, so 640 x 480 is too narrow and the exact fit is used.
  const int wide_enough = static_cast<int>(std::ceil(exact.width * kPreferredShare));
  auto both = whole_steps_both(native_width, native_height, window_width, window_height);
  if (both && both->width >= wide_enough) return centred(*both, window_width, window_height);
  auto across = whole_steps_across(native_width, window_width, window_height);
  if (across && across->width >= wide_enough) return centred(*across, window_width, window_height);
  return centred(exact, window_width, window_height);
}

WholeSteps screen_shape_steps(int native_width, int native_height) {
  // A CGA picture is at most 2.4 times flatter than 4:3, so a few steps always reach it.
  constexpr int kMostSteps = 8;
  if (native_width <= 0 || native_height <= 0) return {};
  std::optional<WholeSteps> best;
  for (int across = 1; across <= kMostSteps; ++across) {
    for (int down = 1; down <= kMostSteps; ++down) {
      if (!near_screen_aspect(across * native_width, down * native_height)) continue;
      if (!best || across * down < best->across * best->down) best = WholeSteps{across, down};
    }
  }
  return best.value_or(WholeSteps{});
}

WindowSize initial_window_size(int usable_width, int usable_height) {
  // The 640-pixel picture decides: the 320-pixel one scales to the same sizes.
  PictureRect picture = fit_picture(640, 200, usable_width, usable_height);
  // The minimum holds even when the usable area is smaller or empty, so the window may exceed that
  // area.
  return {std::max(picture.width, 320), std::max(picture.height, 240)};
}

}  // namespace pq
