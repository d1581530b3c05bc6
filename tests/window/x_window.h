#pragma once
// The few things the window's test asks of the X server directly: what a window shows, and the
// close request a window manager sends. Xlib's macros stay inside x_window.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pq {

struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class XConnection {
 public:
  // Connects to the display, e.g. ":5"; connected() says whether that worked.
  explicit XConnection(const std::string& display_name);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool connected() const { return display_ != nullptr; }
  // The window's contents; empty when the window cannot be read.
  WindowPicture capture(unsigned long window);
  // The window's icon as the task bar takes it (_NET_WM_ICON): 0xAARRGGBB; empty without one.
  WindowPicture icon(unsigned long window);
  // WM_DELETE_WINDOW, as a window manager sends it when the close button is pressed.
  void request_close(unsigned long window);

 private:
  void* display_ = nullptr;
};

// A child process that asks `request` of a window it made and destroyed, under Xlib's own error
// handler with the window monitor's filter before it; the child's exit status (Xlib's handler
// ends a process with 1).
enum class GoneWindowRequest { send_event, map };
int status_after_a_request_to_a_gone_window(const std::string& display_name, GoneWindowRequest request);

}  // namespace pq
