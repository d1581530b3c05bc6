// How soon the suite shows its menu in a window: the launcher started with the window monitor
// on an X server of its own (Xvfb), to the menu whole on the screen, and how many windows it
// maps on the way (one: a window mapped and destroyed again is a flash at every start).
//
//   start:    from the launcher's fork to the last change of the window's picture before it
//             stays still, the menu drawn (target: under 35 ms at the median)
//   windows:  the windows mapped on the X server during the start (target: 1)
//   floor:    the same from the fork of a bare SDL program that opens a window of the same size
//             and paints it once (bench/bare_sdl_window.cpp), in the same rounds
//
// The picture is watched as the X server has it, a few pixel lines across the window read
// every quarter of a millisecond.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/figure_table.h"
#include "bench/program_on_machine.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace pq::bench;

constexpr const char* kFigures = "window: start to the menu, windows mapped";
constexpr int kSamples = 15;
constexpr auto kLookEvery = 250us;
// The picture stays still this long once the menu is drawn: the menu then waits for a key.
constexpr auto kStill = 500ms;
constexpr auto kGiveUp = 10s;
constexpr int kLinesWatched = 16;

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A few pixel lines spread over the window, as the X server has them; empty while it has none.
std::vector<uint32_t> watched_lines(Display* display, Window window) {
  std::vector<uint32_t> pixels;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return pixels;
  for (int i = 0; i < kLinesWatched; ++i) {
    const int y = attributes.height * (2 * i + 1) / (2 * kLinesWatched);
    XImage* image = XGetImage(display, window, 0, y, static_cast<unsigned>(attributes.width), 1, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    for (int x = 0; x < attributes.width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, 0)));
    XDestroyImage(image);
  }
  return pixels;
}

bool all_black(const std::vector<uint32_t>& pixels) {
  for (uint32_t pixel : pixels) {
    if ((pixel & 0xFFFFFF) != 0) return false;
  }
  return true;
}

struct Start {
  double ms = -1;
  int windows_mapped = 0;
  int width = 0;  // of the last window mapped
  int height = 0;
};

// One start of `command` on the X server, timed to the last change of its window's picture
// before the picture stays still.
Start start_once(Display* display, const std::string& x_display, const std::vector<std::string>& command) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);  // events of earlier rounds dropped
  Start start;
  const auto began = Clock::now();
  const pid_t child = start_child(command, {"DISPLAY=" + x_display});
  Window window = 0;
  std::vector<uint32_t> shown;
  auto last_change = Clock::now();
  bool drawn = false;
  while (Clock::now() - began < kGiveUp) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.override_redirect == False) {
        ++start.windows_mapped;
        window = event.xmap.window;
      }
    }
    if (window != 0) {
      std::vector<uint32_t> now = watched_lines(display, window);
      const auto at = Clock::now();
      if (!now.empty() && now != shown) {
        shown = std::move(now);
        last_change = at;
        drawn = drawn || !all_black(shown);
      } else if (drawn && at - last_change > kStill) {
        start.ms = ms_between(began, last_change);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes)) {
          start.width = attributes.width;
          start.height = attributes.height;
        }
        break;
      }
    }
    std::this_thread::sleep_for(kLookEvery);
  }
  end_child(child);
  // The window gone, before the next round watches for its own.
  XSync(display, True);
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  XServer x_server;
  Display* display = x_server.running() ? XOpenDisplay(x_server.display().c_str()) : nullptr;
  if (display == nullptr) {
    print_missing("window: start to the menu", "Xvfb (Debian package xvfb) did not start", "< 35 ms");
    return 1;
  }
  XSetErrorHandler(ignore_x_error);
  const SuiteDrive drive("window_start_bench");
  const std::vector<std::string> launcher{PQ_PIXELQUILTER_EXE, "--monitor", "window", "--dir",
                                          drive.folder().string(), "PQMENU.EXE"};
  std::vector<double> ms, windows, bare_ms;
  for (int i = 0; i < kSamples; ++i) {
    const Start start = start_once(display, x_server.display(), launcher);
    if (start.ms < 0) break;
    ms.push_back(start.ms);
    windows.push_back(start.windows_mapped);
    const Start bare = start_once(display, x_server.display(),
                                  {PQ_BARE_SDL_WINDOW_EXE, std::to_string(start.width), std::to_string(start.height)});
    if (bare.ms >= 0) bare_ms.push_back(bare.ms);
  }
  XCloseDisplay(display);
  if (ms.empty()) {
    print_missing("window: start to the menu", "the window never showed the menu", "< 35 ms");
    return 1;
  }
  const std::string floor =
      bare_ms.empty() ? "" : "a bare SDL window of the same size: " + shown(summarise(bare_ms).median) + " ms";
  print_row("window: launcher started to the menu on the screen", ms, " ms", "< 35 ms", floor);
  print_row("window: windows mapped at a start", windows, "", "1", "");
  return 0;
}
