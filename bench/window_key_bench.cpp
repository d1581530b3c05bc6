// How soon a key pressed in the window shows on the screen: the window monitor over a tiny
// program that shows every key it polls (the tests' window harness), on an X server of its own
// (Xvfb). The key goes in through XTEST as a real key press, and the time is taken when the X
// server's copy of the window shows the key where the program writes it, as it does once the
// key has been handled.
//
//   key to picture: from the key press to the changed picture on the screen (target: within
//                   one frame, 16.7 ms, at the median)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/figure_table.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace pq::bench;

constexpr const char* kFigures = "window: key to picture";
constexpr int kSamples = 100;
constexpr auto kLookEvery = 250us;

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The top-level window called `name`, or 0.
Window find_window(Display* display, const char* name) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) && title != nullptr) {
      if (std::strcmp(title, name) == 0) found = children[i];
      XFree(title);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Pixel lines of the window as the X server has them.
struct Band {
  int top = 0;
  int height = 0;
};

std::vector<uint32_t> capture(Display* display, Window window, int width, Band band) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, window, 0, band.top, static_cast<unsigned>(width),
                            static_cast<unsigned>(band.height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<size_t>(width) * band.height);
  for (int y = 0; y < band.height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)));
  }
  XDestroyImage(image);
  return pixels;
}

class KeyInTheWindow {
 public:
  KeyInTheWindow(Display* display, Window window) : display_(display), window_(window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    width_ = attributes.width;
    height_ = attributes.height;
  }

  void press(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
  }

  // The pixel lines that a key changes: the whole window before and after one, compared; and
  // what they show once "a" and once "b" has been handled.
  bool learn_pictures() {
    const Band whole{0, height_};
    const std::vector<uint32_t> before = capture(display_, window_, width_, whole);
    press(XK_a);
    std::this_thread::sleep_for(500ms);
    const std::vector<uint32_t> after = capture(display_, window_, width_, whole);
    if (before.empty() || before.size() != after.size()) return false;
    int first = -1, last = -1;
    for (int y = 0; y < height_; ++y) {
      const auto row = static_cast<size_t>(y) * width_;
      if (!std::equal(before.begin() + row, before.begin() + row + width_, after.begin() + row)) {
        if (first < 0) first = y;
        last = y;
      }
    }
    if (first < 0) return false;
    band_ = Band{first, last - first + 1};
    shown_a_ = capture(display_, window_, width_, band_);
    press(XK_b);
    std::this_thread::sleep_for(500ms);
    shown_b_ = capture(display_, window_, width_, band_);
    return shown_a_ != shown_b_;
  }

  // Milliseconds from the key press ("a" or "b", the other one shown) to the band showing it
  // as it does once the key has been handled; negative when it never did.
  double latency_ms(bool key_a) {
    const std::vector<uint32_t>& wanted = key_a ? shown_a_ : shown_b_;
    const auto pressed = Clock::now();
    press(key_a ? XK_a : XK_b);
    const auto give_up = pressed + 2s;
    while (Clock::now() < give_up) {
      if (capture(display_, window_, width_, band_) == wanted) {
        return std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
      }
      // The X server does one thing at a time: reading without a pause would hold up the
      // window's own drawing that is being measured.
      std::this_thread::sleep_for(kLookEvery);
    }
    return -1;
  }

 private:
  Display* display_;
  Window window_;
  int width_ = 0;
  int height_ = 0;
  Band band_;
  std::vector<uint32_t> shown_a_, shown_b_;
};

// The floor under any window's latency on this X server: a picture of the window's size put
// into a plain window of the benchmark's own, until the server has taken it (ms per picture).
std::vector<double> picture_put_ms(Display* display, int width, int height) {
  std::vector<double> samples;
  const int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                               static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                               nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  if (image == nullptr) return samples;
  std::vector<char> data(static_cast<size_t>(image->bytes_per_line) * height);
  image->data = data.data();
  GC gc = XCreateGC(display, window, 0, nullptr);
  for (int i = 0; i < 20; ++i) {
    std::memset(data.data(), i % 2 == 0 ? 0xAA : 0x00, data.size());
    const auto start = Clock::now();
    XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  XFreeGC(display, gc);
  image->data = nullptr;
  XDestroyImage(image);
  XDestroyWindow(display, window);
  XSync(display, False);
  return samples;
}

int measure(const std::string& display_name) {
  const fs::path drive = fs::temp_directory_path() / ("pq_window_key_bench_" + std::to_string(getpid()));
  fs::create_directories(drive);
  const pid_t harness = start_child({PQ_WINDOW_MONITOR_HARNESS_EXE, "new", drive.string()},
                                    {"DISPLAY=" + display_name});
  Display* display = XOpenDisplay(display_name.c_str());
  XSetErrorHandler(ignore_x_error);
  Window window = 0;
  for (auto give_up = Clock::now() + 10s; display != nullptr && window == 0 && Clock::now() < give_up;) {
    std::this_thread::sleep_for(50ms);
    window = find_window(display, "Pixelquilter");
  }
  int status = 0;
  if (window == 0) {
    print_missing("window: key to picture", "the window did not open", "< 16.7 ms");
    status = 1;
  } else {
    std::this_thread::sleep_for(1s);  // drawn and waiting
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    KeyInTheWindow keys(display, window);
    std::vector<double> latencies;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause_ms(20, 80);
    if (keys.learn_pictures()) {
      for (int i = 0; i < kSamples; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
        const double ms = keys.latency_ms(i % 2 == 0);  // "b" shows now: "a" first
        if (ms >= 0) latencies.push_back(ms);
      }
    }
    if (latencies.empty()) {
      print_missing("window: key to picture", "no key changed the picture", "< 16.7 ms");
      status = 1;
    } else {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, window, &attributes);
      const Summary floor = summarise(picture_put_ms(display, attributes.width, attributes.height));
      print_row("window: key pressed to the changed picture on the screen", latencies, " ms",
                "< 16.7 ms (a frame)",
                "the X server takes a " + std::to_string(attributes.width) + " x " +
                    std::to_string(attributes.height) + " picture in " + shown(floor.median) + " ms");
    }
  }
  if (display != nullptr) XCloseDisplay(display);
  end_child(harness);
  fs::remove_all(drive);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  XServer x_server;
  if (!x_server.running()) {
    print_missing("window: key to picture", "Xvfb (Debian package xvfb) did not start", "< 16.7 ms");
    return 1;
  }
  return measure(x_server.display());
}
