#include "monitor/window/server_blink.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

#include "monitor/window/xcb_present_calls.h"

namespace pq {
namespace {

// A present placed here lands wholly outside the window (a cell is far smaller than this), so it
// paints nothing whatever its pixmap holds.
constexpr int16_t kOutside = std::numeric_limits<int16_t>::min();
// How long the server may take to say where its frames stand.
constexpr int kFrameAnswerMs = 250;
constexpr int64_t kAnHourNs = 3'600'000'000'000;

int64_t monotonic_now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The display's refresh as SDL has it from the server; 60 frames a second where it says none
// (a virtual server's frames are counted at 60).
int64_t frame_length_ns_of(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    return 1'000'000'000 / mode.refresh_rate;
  }
  return 16'666'667;
}

// The server keeps 0xRRGGBB words as they are: 32 bits a pixel at depth 24, least significant
// byte first, rows padded to words.
bool takes_our_pixels(const XcbPresentCalls& x, xcb_connection_t* connection) {
  const xcb_setup_t* setup = x.get_setup(connection);
  if (setup == nullptr || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  const xcb_format_t* formats = x.setup_pixmap_formats(setup);
  const int count = x.setup_pixmap_formats_length(setup);
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == 24) return formats[i].bits_per_pixel == 32 && formats[i].scanline_pad == 32;
  }
  return false;
}

}  // namespace

struct ServerBlink::Connection {
  const XcbPresentCalls& x;
  xcb_connection_t* connection;
  xcb_window_t window;
  xcb_gcontext_t gc = 0;
  xcb_pixmap_t lit = 0;
  xcb_pixmap_t dark = 0;
  int pixmap_width = 0;
  int pixmap_height = 0;
  uint32_t serial = 0;

  Connection(const XcbPresentCalls& calls, xcb_connection_t* c, xcb_window_t w) : x(calls), connection(c), window(w) {}
  ~Connection() {
    free_pixmaps();
    if (gc != 0) x.free_gc(connection, gc);
    x.flush(connection);
  }

  void free_pixmaps() {
    // A present still queued keeps its pixmap on the server until it has shown.
    if (lit != 0) x.free_pixmap(connection, lit);
    if (dark != 0) x.free_pixmap(connection, dark);
    lit = dark = 0;
    pixmap_width = pixmap_height = 0;
  }

  bool checked(xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = x.request_check(connection, cookie);
    std::free(error);
    return error == nullptr;
  }

  // The frame that showed last and when it began, asked of the server: a Present event selected
  // for this one question only, so the presents that follow tell the window nothing.
  std::optional<FrameClock> frame_clock(int64_t frame_length_ns) {
    const uint32_t events = x.generate_id(connection);
    xcb_special_event_t* answers = x.register_for_special_xge(connection, x.present_id, events, nullptr);
    if (answers == nullptr) return std::nullopt;
    const uint32_t asked = ++serial;
    x.present_select_input(connection, events, window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    x.present_notify_msc(connection, window, asked, 0, 0, 0);
    x.present_select_input(connection, events, window, 0);
    x.flush(connection);
    std::optional<FrameClock> clock;
    const int64_t give_up_ns = monotonic_now_ns() + int64_t{kFrameAnswerMs} * 1'000'000;
    while (!clock && x.connection_has_error(connection) == 0) {
      if (xcb_generic_event_t* event = x.poll_for_special_event(connection, answers)) {
        const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
        if (complete->event_type == XCB_PRESENT_COMPLETE_NOTIFY && complete->serial == asked &&
            complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC) {
          const int64_t now_ns = monotonic_now_ns();
          // Servers count their frames' times in microseconds of CLOCK_MONOTONIC; one that counts
          // otherwise has its answer taken as of now, a frame off at most.
          const int64_t said_ns = static_cast<int64_t>(complete->ust) * 1000;
          const bool our_clock = said_ns <= now_ns && now_ns - said_ns < kAnHourNs;
          clock = FrameClock{our_clock ? said_ns : now_ns, complete->msc, frame_length_ns};
        }
        std::free(event);
        continue;
      }
      const int64_t left_ns = give_up_ns - monotonic_now_ns();
      if (left_ns <= 0) break;
      pollfd readable{x.get_file_descriptor(connection), POLLIN, 0};
      poll(&readable, 1, static_cast<int>(left_ns / 1'000'000) + 1);
    }
    x.unregister_for_special_event(connection, answers);
    return clock;
  }
};

std::unique_ptr<ServerBlink> ServerBlink::start(SDL_Window* window, int64_t now_ns, bool lit_now) {
  const XcbPresentCalls* x = xcb_present_calls();
  if (x == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  xcb_connection_t* connection = x->get_xcb_connection(info.info.x11.display);
  if (connection == nullptr || x->connection_has_error(connection) != 0) return nullptr;
  const xcb_query_extension_reply_t* present = x->get_extension_data(connection, x->present_id);
  if (present == nullptr || !present->present) return nullptr;
  xcb_present_query_version_reply_t* version =
      x->present_query_version_reply(connection, x->present_query_version(connection, 1, 0), nullptr);
  if (version == nullptr) return nullptr;
  std::free(version);
  if (!takes_our_pixels(*x, connection)) return nullptr;
  const auto xwindow = static_cast<xcb_window_t>(info.info.x11.window);
  xcb_get_geometry_reply_t* geometry = x->get_geometry_reply(connection, x->get_geometry(connection, xwindow), nullptr);
  if (geometry == nullptr) return nullptr;
  const bool depth_24 = geometry->depth == 24;
  std::free(geometry);
  if (!depth_24) return nullptr;
  auto server = std::make_unique<Connection>(*x, connection, xwindow);
  server->gc = x->generate_id(connection);
  if (!server->checked(x->create_gc_checked(connection, server->gc, xwindow, 0, nullptr))) {
    server->gc = 0;
    return nullptr;
  }
  std::optional<FrameClock> clock = server->frame_clock(frame_length_ns_of(window));
  if (!clock) return nullptr;
  return std::unique_ptr<ServerBlink>(new ServerBlink(std::move(server), BlinkSchedule(*clock, now_ns, lit_now)));
}

ServerBlink::ServerBlink(std::unique_ptr<Connection> connection, const BlinkSchedule& schedule)
    : x_(std::move(connection)), schedule_(schedule) {}

ServerBlink::~ServerBlink() { stop(monotonic_now_ns()); }

bool ServerBlink::make_pixmaps(int width, int height) {
  if (width == x_->pixmap_width && height == x_->pixmap_height) return true;
  x_->free_pixmaps();
  const XcbPresentCalls& x = x_->x;
  const auto w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
  const xcb_pixmap_t lit = x.generate_id(x_->connection);
  const xcb_pixmap_t dark = x.generate_id(x_->connection);
  const bool lit_made = x_->checked(x.create_pixmap_checked(x_->connection, 24, lit, x_->window, w, h));
  const bool dark_made = x_->checked(x.create_pixmap_checked(x_->connection, 24, dark, x_->window, w, h));
  if (lit_made) x_->lit = lit;
  if (dark_made) x_->dark = dark;
  if (!lit_made || !dark_made) return false;
  x_->pixmap_width = width;
  x_->pixmap_height = height;
  return true;
}

bool ServerBlink::blink(const PictureRect& cell, const std::vector<uint32_t>& lit,
                        const std::vector<uint32_t>& dark, int64_t now_ns) {
  const size_t pixels = static_cast<size_t>(cell.width) * static_cast<size_t>(cell.height);
  if (cell.width <= 0 || cell.height <= 0 || lit.size() != pixels || dark.size() != pixels) return false;
  // A cell is a few thousand pixels; one that does not fit one request is no cell of ours.
  const uint64_t bytes = pixels * sizeof(uint32_t) + 64;
  if (cell.width > INT16_MAX || cell.height > INT16_MAX || cell.x > INT16_MAX || cell.y > INT16_MAX ||
      bytes > uint64_t{x_->x.get_maximum_request_length(x_->connection)} * 4) {
    return false;
  }
  if (!make_pixmaps(cell.width, cell.height)) return false;
  const XcbPresentCalls& x = x_->x;
  const auto w = static_cast<uint16_t>(cell.width), h = static_cast<uint16_t>(cell.height);
  x.put_image(x_->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x_->lit, x_->gc, w, h, 0, 0, 0, 24,
              static_cast<uint32_t>(pixels * sizeof(uint32_t)), reinterpret_cast<const uint8_t*>(lit.data()));
  x.put_image(x_->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x_->dark, x_->gc, w, h, 0, 0, 0, 24,
              static_cast<uint32_t>(pixels * sizeof(uint32_t)), reinterpret_cast<const uint8_t*>(dark.data()));
  cell_ = cell;
  blinking_ = true;
  return queue(now_ns);
}

void ServerBlink::present(bool lit, int x, int y, uint64_t frame) {
  x_->x.present_pixmap(x_->connection, x_->window, lit ? x_->lit : x_->dark, ++x_->serial, 0, 0,
                       static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0, 0, XCB_PRESENT_OPTION_COPY, frame,
                       0, 0, 0, nullptr);
}

bool ServerBlink::queue(int64_t now_ns) {
  const std::vector<BlinkPhase> phases = schedule_.phases(now_ns, now_ns + kBlinkQueuedNs);
  std::vector<uint64_t> frames;
  frames.reserve(phases.size());
  for (const BlinkPhase& phase : phases) frames.push_back(phase.frame);
  // A phase queued before that is no longer wanted shows nothing now.
  for (uint64_t frame : queued_) {
    if (frame >= frames.front() && !std::binary_search(frames.begin(), frames.end(), frame)) {
      present(false, kOutside, kOutside, frame);
    }
  }
  if (!presented_) {
    // The first present is asked with an answer: a server that takes it takes the others.
    const BlinkPhase& first = phases.front();
    const xcb_void_cookie_t cookie = x_->x.present_pixmap_checked(
        x_->connection, x_->window, first.lit ? x_->lit : x_->dark, ++x_->serial, 0, 0,
        static_cast<int16_t>(cell_.x), static_cast<int16_t>(cell_.y), 0, 0, 0, XCB_PRESENT_OPTION_COPY,
        first.frame, 0, 0, 0, nullptr);
    if (!x_->checked(cookie)) {
      blinking_ = false;
      return false;
    }
    presented_ = true;
  } else {
    present(phases.front().lit, cell_.x, cell_.y, phases.front().frame);
  }
  for (size_t i = 1; i < phases.size(); ++i) present(phases[i].lit, cell_.x, cell_.y, phases[i].frame);
  queued_ = std::move(frames);
  x_->x.flush(x_->connection);
  return true;
}

void ServerBlink::stop(int64_t now_ns) {
  if (!queued_.empty()) {
    const uint64_t showing = schedule_.phases(now_ns, now_ns).front().frame;
    for (uint64_t frame : queued_) {
      if (frame >= showing) present(false, kOutside, kOutside, frame);
    }
    x_->x.flush(x_->connection);
  }
  queued_.clear();
  blinking_ = false;
}

int64_t ServerBlink::top_up_ns() const {
  if (!blinking_ || queued_.empty()) return 0;
  return schedule_.time_of(queued_.back()) - kBlinkToppedUpBeforeNs;
}

bool ServerBlink::top_up(int64_t now_ns) {
  if (!blinking_) return true;
  std::optional<FrameClock> clock = x_->frame_clock(schedule_.clock().frame_length_ns);
  if (!clock || !schedule_.resync(*clock)) {
    stop(now_ns);
    return false;
  }
  return queue(now_ns);
}

}  // namespace pq
