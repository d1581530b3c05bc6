/*
 * Reads a window's pixels and icon from the X server, asks a window to close, and checks how a
 * process fares after a request to a destroyed window. One connection, opened in the constructor
 * and closed in the destructor, serves the first three, so connected() must be true before they
 * are called. Failed reads give an empty result because the constructor replaces Xlib's fatal
 * error handler for the whole process. The last check uses a forked child with its own connection
 * and handler.
 */
#include "tests/window/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <cstdio>
#include <unistd.h>

#include "monitor/window/x_error_filter.h"

namespace pq {

namespace {

// A window that goes away while it is read is the test's failure to report, not a reason for
// Xlib to end the test process: requests that fail just give no result.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

XConnection::XConnection(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str())) {
  XSetErrorHandler(ignore_x_error);
}

XConnection::~XConnection() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

WindowPicture XConnection::capture(unsigned long window) {
  WindowPicture picture;
  auto* display = static_cast<Display*>(display_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return picture;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.reserve(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // The mask keeps the low 24 bits, dropping any alpha or padding above the colour.
      picture.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    }
  }
  XDestroyImage(image);
  return picture;
}

WindowPicture XConnection::icon(unsigned long window) {
  WindowPicture icon;
  auto* display = static_cast<Display*>(display_);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length limit counts 32-bit units, so up to 4 MiB is read; a missing property still returns
  // Success, hence the null check.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0,
                         1 << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success || data == nullptr) {
    return icon;
  }
  // Format 32 comes as longs, whatever their size; the first icon is width, height, pixels.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  // The pixels must fit in what arrived: a 16 x 16 icon needs 256 values after its two sizes, so
  // count must be at least 258.
  if (format == 32 && count >= 2 && values[0] * values[1] <= count - 2) {
    icon.width = static_cast<int>(values[0]);
    icon.height = static_cast<int>(values[1]);
    for (unsigned long i = 0; i < values[0] * values[1]; ++i) {
      icon.pixels.push_back(static_cast<uint32_t>(values[2 + i]));
    }
  }
  XFree(data);
  return icon;
}

void XConnection::request_close(unsigned long window) {
  auto* display = static_cast<Display*>(display_);
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &close);
  // No reply is awaited here, so without the flush the event could sit in Xlib's buffer.
  XFlush(display);
}

int status_after_a_request_to_a_gone_window(const std::string& display_name, GoneWindowRequest request) {
  const pid_t child = fork();
  if (child == 0) {
    freopen("/dev/null", "w", stderr);  // Xlib's report of the error that is not passed over
    // The fork inherits ignore_x_error if a connection was made earlier, which would hide the
    // errors this child is meant to die of.
    XSetErrorHandler(nullptr);  // Xlib's own
    filter_x_errors_of_gone_windows();
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) _exit(2);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, window);
    if (request == GoneWindowRequest::send_event) {
      XEvent wake{};
      wake.xclient.type = ClientMessage;
      wake.xclient.window = window;
      wake.xclient.format = 8;
      XSendEvent(display, window, False, NoEventMask, &wake);
    } else {
      XMapWindow(display, window);
    }
    // Errors arrive asynchronously; this waits for them, so exit status 0 means none was fatal.
    XSync(display, False);
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  // A child killed by signal 9 gives 137, as in a shell.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace pq
