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
  uint32_t serial = 0;

  Connection(const XcbPresentCalls& calls, xcb_connection_t* c, xcb_window_t w) : x(calls), connection(c), window(w) {}
  ~Connection() {
    if (gc != 0) x.free_gc(connection, gc);
    x.flush(connection);
  }

  // A present still queued keeps its pixmap on the server until it has shown.
  void free_pixmap(uint32_t pixmap) {
    if (pixmap != 0) x.free_pixmap(connection, pixmap);
  }

  uint32_t new_pixmap(int width, int height) {
    const xcb_pixmap_t pixmap = x.generate_id(connection);
    if (!checked(x.create_pixmap_checked(connection, 24, pixmap, window, static_cast<uint16_t>(width),
                                         static_cast<uint16_t>(height)))) {
      return 0;
    }
    return pixmap;
  }

  // In bands of whole lines that each fit a request.
  void put(uint32_t pixmap, int width, int height, const std::vector<uint32_t>& pixels) {
    const size_t line_bytes = static_cast<size_t>(width) * sizeof(uint32_t);
    const size_t request_bytes = static_cast<size_t>(x.get_maximum_request_length(connection)) * 4 - 64;
    const int band = static_cast<int>(std::max<size_t>(1, request_bytes / line_bytes));
    for (int top = 0; top < height; top += band) {
      const int lines = std::min(band, height - top);
      x.put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(width),
                  static_cast<uint16_t>(lines), 0, static_cast<int16_t>(top), 0, 24,
                  static_cast<uint32_t>(line_bytes * static_cast<size_t>(lines)),
                  reinterpret_cast<const uint8_t*>(pixels.data() + static_cast<size_t>(top) * width));
    }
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

ServerBlink::~ServerBlink() {
  const int64_t now_ns = monotonic_now_ns();
  if (!queued_.empty()) {
    for (uint64_t frame : queued_) {
      if (frame >= schedule_.phases(now_ns, now_ns).front().frame) present(blinking_->dark, kOutside, kOutside, frame);
    }
  }
  for (const auto& pixmaps : pixmaps_) {
    x_->free_pixmap(pixmaps->lit);
    x_->free_pixmap(pixmaps->dark);
  }
}

ServerBlink::RowPixmaps* ServerBlink::pixmaps_for(const PictureRect& row, int64_t now_ns) {
  // A window resized by hand moves the row at every frame of the drag; the pairs it left are
  // given back once they need not be kept, down to two.
  for (size_t i = 0; i < pixmaps_.size() && pixmaps_.size() > 2;) {
    RowPixmaps& pixmaps = *pixmaps_[i];
    if (&pixmaps == blinking_ || pixmaps.kept_until_ns > now_ns) {
      ++i;
      continue;
    }
    x_->free_pixmap(pixmaps.lit);
    x_->free_pixmap(pixmaps.dark);
    pixmaps_.erase(pixmaps_.begin() + static_cast<ptrdiff_t>(i));
  }
  RowPixmaps* free = nullptr;
  for (const auto& pixmaps : pixmaps_) {
    if (pixmaps.get() == blinking_ || pixmaps->kept_until_ns > now_ns) continue;
    if (pixmaps->row.width == row.width && pixmaps->row.height == row.height) return pixmaps.get();
    free = pixmaps.get();
  }
  if (free != nullptr) {
    // Of another size: made again.
    x_->free_pixmap(free->lit);
    x_->free_pixmap(free->dark);
    *free = RowPixmaps{};
  } else {
    pixmaps_.push_back(std::make_unique<RowPixmaps>());
    free = pixmaps_.back().get();
  }
  free->lit = x_->new_pixmap(row.width, row.height);
  free->dark = x_->new_pixmap(row.width, row.height);
  free->row = row;
  if (free->lit == 0 || free->dark == 0) return nullptr;
  return free;
}

void ServerBlink::hold(RowPixmaps& pixmaps, const std::vector<uint32_t>& lit, const std::vector<uint32_t>& dark,
                       bool again) {
  if (again || lit != pixmaps.lit_pixels) x_->put(pixmaps.lit, pixmaps.row.width, pixmaps.row.height, lit);
  if (again || dark != pixmaps.dark_pixels) x_->put(pixmaps.dark, pixmaps.row.width, pixmaps.row.height, dark);
  pixmaps.lit_pixels = lit;
  pixmaps.dark_pixels = dark;
}

void ServerBlink::keep_left_rows(int64_t now_ns, const WindowPixels& window) {
  for (const auto& pixmaps : pixmaps_) {
    if (pixmaps.get() == blinking_ || pixmaps->kept_until_ns <= now_ns) continue;
    const std::vector<uint32_t> shown = window(pixmaps->row);
    hold(*pixmaps, shown, shown, false);
  }
}

void ServerBlink::leave_row(int64_t now_ns, const WindowPixels& window) {
  if (blinking_ == nullptr) return;
  blinking_->kept_until_ns = now_ns + kLeftRowKeptNs;
  const std::vector<uint32_t> shown = window(blinking_->row);
  hold(*blinking_, shown, shown, false);
  blinking_ = nullptr;
}

bool ServerBlink::blink(const PictureRect& row, const std::vector<uint32_t>& lit,
                        const std::vector<uint32_t>& dark, int64_t now_ns, const WindowPixels& window) {
  const size_t pixels = static_cast<size_t>(std::max(row.width, 0)) * static_cast<size_t>(std::max(row.height, 0));
  if (pixels == 0 || lit.size() != pixels || dark.size() != pixels) return false;
  if (row.width > INT16_MAX || row.height > INT16_MAX || row.x > INT16_MAX || row.y > INT16_MAX ||
      static_cast<size_t>(row.width) * sizeof(uint32_t) + 64 > size_t{x_->x.get_maximum_request_length(x_->connection)} * 4) {
    return false;
  }
  const bool moved = blinking_ == nullptr || !(blinking_->row == row);
  if (moved) {
    leave_row(now_ns, window);
    blinking_ = pixmaps_for(row, now_ns);
    if (blinking_ == nullptr) return false;
    blinking_->row = row;
    blinking_->kept_until_ns = 0;
  }
  keep_left_rows(now_ns, window);
  // A present shows what its pixmap holds when it shows: the phases queued show the row as it is.
  hold(*blinking_, lit, dark, moved);
  const bool queued = !moved || queue(now_ns, true);
  x_->x.flush(x_->connection);
  return queued;
}

void ServerBlink::present(uint32_t pixmap, int x, int y, uint64_t frame) {
  x_->x.present_pixmap(x_->connection, x_->window, pixmap, ++x_->serial, 0, 0, static_cast<int16_t>(x),
                       static_cast<int16_t>(y), 0, 0, 0, XCB_PRESENT_OPTION_COPY, frame, 0, 0, 0, nullptr);
}

bool ServerBlink::queue(int64_t now_ns, bool again) {
  const std::vector<BlinkPhase> phases = schedule_.phases(now_ns, now_ns + kBlinkQueuedNs);
  std::vector<uint64_t> frames;
  frames.reserve(phases.size());
  for (const BlinkPhase& phase : phases) frames.push_back(phase.frame);
  // Each present the server queues wakes it at its frame, even one replaced, so the phases
  // queued already are handed over again only where they are to show something else.
  const uint64_t after = (again || queued_.empty()) ? 0 : queued_.back();
  if (again) {
    for (uint64_t frame : queued_) {
      if (frame >= frames.front() && !std::binary_search(frames.begin(), frames.end(), frame)) {
        present(blinking_->dark, kOutside, kOutside, frame);
      }
    }
  }
  const PictureRect& row = blinking_->row;
  for (const BlinkPhase& phase : phases) {
    if (phase.frame <= after) continue;
    const uint32_t pixmap = phase.lit ? blinking_->lit : blinking_->dark;
    if (!presented_) {
      // The first present is asked with an answer: a server that takes it takes the others.
      const xcb_void_cookie_t cookie = x_->x.present_pixmap_checked(
          x_->connection, x_->window, pixmap, ++x_->serial, 0, 0, static_cast<int16_t>(row.x),
          static_cast<int16_t>(row.y), 0, 0, 0, XCB_PRESENT_OPTION_COPY, phase.frame, 0, 0, 0, nullptr);
      if (!x_->checked(cookie)) return false;
      presented_ = true;
      continue;
    }
    present(pixmap, row.x, row.y, phase.frame);
  }
  if (again || queued_.empty()) {
    queued_ = std::move(frames);
  } else {
    // The phases that have shown are dropped from the list.
    std::erase_if(queued_, [&](uint64_t frame) { return frame < frames.front(); });
    for (uint64_t frame : frames) {
      if (frame > after) queued_.push_back(frame);
    }
  }
  return true;
}

void ServerBlink::stop(int64_t now_ns, const WindowPixels& window) {
  if (blinking_ != nullptr) {
    const uint64_t showing = schedule_.phases(now_ns, now_ns).front().frame;
    for (uint64_t frame : queued_) {
      if (frame >= showing) present(blinking_->dark, kOutside, kOutside, frame);
    }
    queued_.clear();
    leave_row(now_ns, window);
    x_->x.flush(x_->connection);
    return;
  }
  bool keeping = false;
  for (const auto& pixmaps : pixmaps_) keeping = keeping || pixmaps->kept_until_ns > now_ns;
  if (!keeping) return;
  keep_left_rows(now_ns, window);
  x_->x.flush(x_->connection);
}

int64_t ServerBlink::top_up_ns() const {
  if (blinking_ == nullptr || queued_.empty()) return 0;
  return schedule_.time_of(queued_.back()) - kBlinkToppedUpBeforeNs;
}

bool ServerBlink::top_up(int64_t now_ns, const WindowPixels& window) {
  if (blinking_ == nullptr) return true;
  // The new phases go out with the question of where the frames stand, in one wake of the
  // server; the answer counts for the phases after them.
  if (!queue(now_ns, false)) return false;
  if (frames_asked_ns_ != 0 && now_ns - frames_asked_ns_ < kFramesAskedEveryNs) {
    x_->x.flush(x_->connection);
    return true;
  }
  frames_asked_ns_ = now_ns;
  std::optional<FrameClock> clock = x_->frame_clock(schedule_.clock().frame_length_ns);
  const int frames_per_phase = schedule_.frames_per_phase();
  if (!clock || !schedule_.resync(*clock)) {
    stop(now_ns, window);
    return false;
  }
  if (schedule_.frames_per_phase() == frames_per_phase) return true;
  // Phases of another length begin at other frames: all are handed over again.
  const bool queued = queue(now_ns, true);
  x_->x.flush(x_->connection);
  return queued;
}

}  // namespace pq
