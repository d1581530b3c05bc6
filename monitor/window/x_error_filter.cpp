#include "monitor/window/x_error_filter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace pq {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

ErrorHandler xlib_handler = nullptr;

int filter_error(Display* display, XErrorEvent* error) {
  if (error->request_code == X_SendEvent && error->error_code == BadWindow) return 0;
  return xlib_handler != nullptr ? xlib_handler(display, error) : 0;
}

}  // namespace

void filter_x_errors_of_gone_windows() {
  static bool installed = false;
  if (installed) return;
  // The library SDL loads for X11 itself; it is loaded once, so the handler set here is the one
  // SDL's connections use. Not linked, so that a launcher without a window never loads it.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
  if (xlib == nullptr) return;
  auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
  if (set_handler == nullptr) return;
  xlib_handler = set_handler(filter_error);
  installed = true;
}

}  // namespace pq
