#pragma once
// The connection to the desktop's display that a window needs: SDL's video on X11 or Wayland.

#include <stdexcept>

namespace pq {

// A window could not be opened (no display, or SDL refused); the message says why.
class WindowUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Starts SDL's video on the display that DISPLAY or WAYLAND_DISPLAY names. Throws
// WindowUnavailable when there is none, or when SDL finds only drivers that show nothing.
void connect_to_display();

// Whether a window can be opened here; leaves SDL's video as it was.
bool window_display_available();

}  // namespace pq
