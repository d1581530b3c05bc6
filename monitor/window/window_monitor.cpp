#include "monitor/window/window_monitor.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "machine/keyboard_buffer.h"
#include "machine/speaker.h"
#include "monitor/window/display_connection.h"
#include "monitor/window/keyboard_input.h"
#include "monitor/window/machine_watcher.h"
#include "monitor/window/native_frame.h"
#include "monitor/window/picture_layout.h"
#include "monitor/window/picture_scaler.h"
#include "monitor/window/screenshot.h"
#include "monitor/window/server_blink.h"
#include "monitor/window/speaker_sound.h"
#include "monitor/window/window_icon.h"
#include "monitor/window/window_title.h"

namespace pq {
namespace {

// The loop sleeps in SDL's event wait: the machine watcher's event wakes it for the machine, and
// only what the loop times itself (the cursor's blink, a passing title, closing the idle sound
// device) bounds the sleep.
constexpr int kSleepUntilAnEvent = -1;
// Room left on the desktop for the window's frame and title bar.
constexpr int kDecorationMargin = 64;

bool cursor_lit_at(int64_t now_ns) { return (now_ns / kCursorBlinkNs) % 2 == 0; }

// The X server shows the blink where it can; PIXELQUILTER_NO_PRESENT (set, not 0) keeps it with
// the window, for a server whose Present extension misbehaves.
bool server_may_blink() {
  const char* refused = std::getenv("PIXELQUILTER_NO_PRESENT");
  return refused == nullptr || *refused == '\0' || std::string_view(refused) == "0";
}

// The window's pixels in `rect`: the frame where the picture is, black around it.
std::vector<uint32_t> window_pixels(const PictureScaler& scaler, const PictureRect& place, const NativeFrame& frame,
                                    const PictureRect& rect) {
  std::vector<uint32_t> pixels(static_cast<size_t>(std::max(rect.width, 0)) * static_cast<size_t>(std::max(rect.height, 0)),
                               kBlack);
  const int left = std::max(rect.x, place.x), top = std::max(rect.y, place.y);
  const int right = std::min(rect.x + rect.width, place.x + place.width);
  const int bottom = std::min(rect.y + rect.height, place.y + place.height);
  if (right <= left || bottom <= top) return pixels;
  scaler.paint_at(frame, PictureRect{left, top, right - left, bottom - top},
                  pixels.data() + static_cast<size_t>(top - rect.y) * static_cast<size_t>(rect.width) + (left - rect.x),
                  rect.width);
  return pixels;
}

// The smallest rectangle that holds both; an empty one adds nothing.
std::optional<PictureRect> united(const std::optional<PictureRect>& a, const std::optional<PictureRect>& b) {
  const bool has_a = a && a->width > 0 && a->height > 0;
  const bool has_b = b && b->width > 0 && b->height > 0;
  if (!has_a) return has_b ? b : std::nullopt;
  if (!has_b) return a;
  const int left = std::min(a->x, b->x), top = std::min(a->y, b->y);
  const int right = std::max(a->x + a->width, b->x + b->width);
  const int bottom = std::max(a->y + a->height, b->y + b->height);
  return PictureRect{left, top, right - left, bottom - top};
}

bool is_lock_or_modifier(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE: case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

// The text SDL queued right behind a key press: both come from the same key event of the
// host, so the text is already waiting when the key press is handled.
std::string take_typed_text() {
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return {};
  if (next.type != SDL_TEXTINPUT) return {};
  SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
  return next.text.text;
}

WindowSize starting_size() {
  SDL_Rect usable{0, 0, 1280, 1024};
  SDL_GetDisplayUsableBounds(0, &usable);
  return initial_window_size(usable.w - kDecorationMargin, usable.h - kDecorationMargin);
}

}  // namespace

class WindowMonitor::Impl {
 public:
  Impl(MachineState& machine, const WindowOptions& options);
  ~Impl();
  void open();
  int run(ProgramChain& chain);

 private:
  void open_window();
  void handle(const SDL_Event& event);
  void handle_key_down(const SDL_KeyboardEvent& key);
  void apply(const std::vector<KeyAction>& actions);
  void take_screenshot();
  void toggle_full_screen();
  void watch_chain();
  uint32_t notice_serial() const;
  void refresh(int64_t now_ns);
  void draw(int64_t now_ns);
  void start_server_blink(int64_t now_ns);
  void hand_blink_to_server(const PictureScaler& scaler, const PictureRect& place, const std::optional<PictureRect>& row,
                            int64_t now_ns);
  void take_blink_back();
  bool cursor_lit(int64_t now_ns) const;
  int wait_ms(int64_t now_ns) const;
  bool blink_shows() const;

  MachineState& machine_;
  WindowOptions options_;
  SDL_Window* window_ = nullptr;  // once there is one, SDL's video runs until the monitor ends
  // The picture scaled, at the window's size, for a window whose pixels are of another format
  // than ours; the window's own surface takes what changed from it.
  SDL_Surface* canvas_ = nullptr;
  NativeFrame frame_;
  NativeFrame shown_frame_;  // what the window shows now
  SDL_Surface* shown_surface_ = nullptr;
  PictureRect shown_place_;
  KeyboardInput keys_;
  std::unique_ptr<SpeakerSound> sound_;
  WindowTitle title_;
  std::string shown_title_;
  ProgramChain* chain_ = nullptr;
  std::unique_ptr<MachineWatcher> watcher_;
  uint32_t machine_event_ = 0;
  std::shared_ptr<SessionKeys> session_;
  std::optional<int> chain_status_;  // set once the chain has ended by itself
  bool closing_ = false;
  bool window_dirty_ = true;
  uint32_t drawn_generation_ = 0;
  bool drawn_cursor_lit_ = false;
  // The blink as the X server shows it, set up at the first turn of a cursor's blink; none where
  // the server cannot, and then the window blinks the cursor by its own timer.
  std::unique_ptr<ServerBlink> server_blink_;
  bool server_blink_tried_ = false;
  std::optional<PictureRect> server_cell_;  // the cursor's cell where the server blinks it, in window pixels
  NativeFrame other_phase_;  // the picture in the phase of the blink that does not show now
};

WindowMonitor::Impl::Impl(MachineState& machine, const WindowOptions& options)
    : machine_(machine),
      options_(options),
      session_(options.session ? options.session
                               : std::make_shared<SessionKeys>(machine, SessionSettings{})) {
  // A suite waiting at its menu should not keep the desktop's screen saver away, and its
  // window is an ordinary one that the compositor may handle.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window is painted in its own pixels by the monitor, which scales by repeating pixels and
  // repaints only what changed, so that a blinking cursor costs its one cell. SDL's OpenGL
  // renderer would redraw the whole window at every blink, on Mesa's software rasterizer with a
  // thread per CPU where there is no graphics card, and SDL would make the window a second time
  // to give it OpenGL, a flash at every start. Where the display has no window pixels of its own
  // (Wayland), SDL shows the surface through a texture; pixels are still never blended.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Before the chain starts: a tone its first program sounds while the window opens is played.
  sound_ = std::make_unique<SpeakerSound>(machine_);
}

void WindowMonitor::Impl::open() {
  if (window_ != nullptr) return;
  connect_to_display();
  try {
    open_window();
  } catch (...) {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw;
  }
  SDL_StartTextInput();
  draw(monotonic_ns());
}

WindowMonitor::Impl::~Impl() {
  server_blink_.reset();
  sound_.reset();
  if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
  if (window_ == nullptr) return;
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowMonitor::Impl::open_window() {
  const WindowSize size = starting_size();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kWindowName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height, flags);
  if (window_ == nullptr) throw WindowUnavailable(SDL_GetError());
  set_window_icon(window_, options_.icon_path);
  SDL_SetWindowMinimumSize(window_, 320, 240);
  if (SDL_GetWindowSurface(window_) == nullptr) throw WindowUnavailable(SDL_GetError());
  shown_title_ = kWindowName;
}

int WindowMonitor::Impl::run(ProgramChain& chain) {
  chain_ = &chain;
  machine_event_ = SDL_RegisterEvents(1);
  if (machine_event_ == static_cast<uint32_t>(-1)) throw WindowUnavailable(SDL_GetError());
  // The end of a demonstration and a notice posted change the title.
  watcher_ = std::make_unique<MachineWatcher>(machine_, chain.pid(), machine_event_, [this] {
    return (session_->demonstrating() ? 1u : 0u) | notice_serial() << 1;
  });
  session_->start();
  while (!closing_) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, wait_ms(monotonic_ns()))) {
      handle(event);
      while (!closing_ && SDL_PollEvent(&event)) handle(event);
    }
    watch_chain();
    if (sound_) sound_->update();
    refresh(monotonic_ns());
  }
  session_->stop();
  watcher_.reset();
  if (!chain_status_) {
    // The person closed the window while the programs ran: they end with it.
    chain.terminate();
    return 0;
  }
  return *chain_status_;
}

// A cursor blinks in a window that can be seen; a minimized or hidden one is drawn afresh when it
// is shown again, so it need not wake for the blink meanwhile.
bool WindowMonitor::Impl::blink_shows() const {
  return machine_.video.cursor_shown &&
         (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

bool WindowMonitor::Impl::cursor_lit(int64_t now_ns) const {
  return server_blink_ ? server_blink_->lit_at(now_ns) : cursor_lit_at(now_ns);
}

int WindowMonitor::Impl::wait_ms(int64_t now_ns) const {
  int64_t wake_ns = INT64_MAX;
  if (blink_shows() && server_blink_) {
    if (int64_t top_up = server_blink_->top_up_ns()) wake_ns = std::min(wake_ns, top_up);
  } else if (blink_shows()) {
    wake_ns = std::min(wake_ns, (now_ns / kCursorBlinkNs + 1) * kCursorBlinkNs);
  }
  if (int64_t title_change = title_.next_change_ns(now_ns)) wake_ns = std::min(wake_ns, title_change);
  if (int64_t sound_change = sound_ ? sound_->next_update_ns() : 0) wake_ns = std::min(wake_ns, sound_change);
  if (wake_ns == INT64_MAX) return kSleepUntilAnEvent;
  return static_cast<int>(std::clamp<int64_t>((wake_ns - now_ns + 999'999) / 1'000'000, 1, INT32_MAX));
}

void WindowMonitor::Impl::handle(const SDL_Event& event) {
  if (event.type == machine_event_) {
    // What changed is read after this, in the loop.
    watcher_->event_taken();
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      closing_ = true;
      break;
    case SDL_KEYDOWN:
      handle_key_down(event.key);
      break;
    case SDL_KEYUP:
      apply(keys_.key_up(event.key.keysym.scancode));
      break;
    case SDL_TEXTINPUT:
      apply(keys_.text(event.text.text));
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.reset();
      window_dirty_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      window_dirty_ = true;
      break;
    default:
      break;
  }
}

void WindowMonitor::Impl::handle_key_down(const SDL_KeyboardEvent& key) {
  const std::string typed = take_typed_text();
  const SDL_Scancode scancode = key.keysym.scancode;
  if (key.repeat && (scancode == SDL_SCANCODE_F11 || scancode == SDL_SCANCODE_F12)) return;
  std::vector<KeyAction> actions =
      keys_.key_down(scancode, key.keysym.sym,
                     key_modifiers_of(static_cast<SDL_Keymod>(key.keysym.mod)), typed);
  if (chain_status_ && !key.repeat && !is_lock_or_modifier(scancode) &&
      scancode != SDL_SCANCODE_F11 && scancode != SDL_SCANCODE_F12) {
    closing_ = true;
    return;
  }
  apply(actions);
}

void WindowMonitor::Impl::apply(const std::vector<KeyAction>& actions) {
  for (const KeyAction& action : actions) {
    switch (action.kind) {
      case KeyAction::Kind::keystroke:
        // Keys typed after the programs ended go nowhere.
        if (!chain_status_) session_->put_key(action.keystroke);
        break;
      case KeyAction::Kind::press_break:
        if (!chain_status_) session_->press_break();
        break;
      case KeyAction::Kind::toggle_full_screen:
        toggle_full_screen();
        break;
      case KeyAction::Kind::screenshot:
        take_screenshot();
        break;
    }
  }
}

void WindowMonitor::Impl::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  window_dirty_ = true;
}

void WindowMonitor::Impl::take_screenshot() {
  // The picture as the adapter has it; a cursor that shows is taken lit, whatever its blink.
  NativeFrame picture = render_frame(machine_.video, true);
  ScreenshotResult result = save_screenshot(picture, options_.drive_folder);
  const int64_t now = monotonic_ns();
  if (result.saved) {
    // The record marks the screenshot as a dump of the same name, so the session played again
    // headless gives PQSHOT01.txt and .pbm where the window gave PQSHOT01.PNG.
    if (!chain_status_) session_->mark_dump(std::filesystem::path(result.path).stem().string());
    title_.show_message("screenshot saved as " + result.path, now + kMessageShownNs);
  } else {
    title_.show_message("no screenshot: " + result.error, now + kMessageShownNs);
  }
}

void WindowMonitor::Impl::watch_chain() {
  if (chain_status_ || chain_ == nullptr) return;
  chain_status_ = chain_->ended();
  if (!chain_status_) return;
  session_->stop();
  title_.programs_ended();
}

uint32_t WindowMonitor::Impl::notice_serial() const {
  return options_.notices ? options_.notices->serial() : 0;
}

void WindowMonitor::Impl::refresh(int64_t now_ns) {
  if (options_.notices) title_.take_notice(*options_.notices, now_ns);
  title_.demonstration_playing(session_->demonstrating());
  const std::string title = title_.text(now_ns);
  if (title != shown_title_) {
    SDL_SetWindowTitle(window_, title.c_str());
    shown_title_ = title;
  }
  const bool cursor_changes = blink_shows() && !server_blink_ && cursor_lit_at(now_ns) != drawn_cursor_lit_;
  const bool picture_changed = machine_.video.generation.load(std::memory_order_acquire) != drawn_generation_;
  // The server is asked to show the blink at its first turn, so that the window's start and a
  // cursor that shows only a moment cost nothing for it.
  if (cursor_changes) start_server_blink(now_ns);
  if (window_dirty_ || picture_changed || cursor_changes) {
    draw(now_ns);
  } else if (server_blink_ && blink_shows() && server_blink_->top_up_ns() != 0 &&
             now_ns >= server_blink_->top_up_ns()) {
    const PictureScaler scaler(shown_frame_.width, shown_frame_.height, shown_place_);
    if (!server_blink_->top_up(now_ns, [&](const PictureRect& rect) {
          return window_pixels(scaler, shown_place_, shown_frame_, rect);
        })) {
      take_blink_back();
    }
  }
}

// At the first turn of a cursor's blink in a window of 0xRRGGBB pixels on X.
void WindowMonitor::Impl::start_server_blink(int64_t now_ns) {
  if (server_blink_tried_ || !blink_shows()) return;
  server_blink_tried_ = true;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!server_may_blink() || surface == nullptr || surface->format->format != SDL_PIXELFORMAT_RGB888) return;
  server_blink_ = ServerBlink::start(window_, now_ns, cursor_lit_at(now_ns));
}

// The window blinks the cursor itself again, from a picture drawn afresh: the server's last
// phase may still show.
void WindowMonitor::Impl::take_blink_back() {
  server_blink_.reset();
  server_cell_.reset();
  window_dirty_ = true;
  draw(monotonic_ns());
}

// The cursor's row in both phases to the server, before the window's own pixels go out: a phase
// queued before that the server shows meanwhile is painted over by them.
void WindowMonitor::Impl::hand_blink_to_server(const PictureScaler& scaler, const PictureRect& place,
                                               const std::optional<PictureRect>& row, int64_t now_ns) {
  bool taken = true;
  if (!row) {
    server_blink_->stop(now_ns, [&](const PictureRect& rect) { return window_pixels(scaler, place, frame_, rect); });
  } else {
    render_frame(machine_.video, !drawn_cursor_lit_, other_phase_);
    const NativeFrame& lit = drawn_cursor_lit_ ? frame_ : other_phase_;
    const NativeFrame& dark = drawn_cursor_lit_ ? other_phase_ : frame_;
    taken = server_blink_->blink(*row, window_pixels(scaler, place, lit, *row), window_pixels(scaler, place, dark, *row),
                                 now_ns, [&](const PictureRect& rect) { return window_pixels(scaler, place, dark, rect); });
  }
  if (!taken) {
    server_blink_->stop(now_ns, [&](const PictureRect& rect) { return window_pixels(scaler, place, frame_, rect); });
    server_blink_.reset();
    server_cell_.reset();
    window_dirty_ = true;
  }
}

void WindowMonitor::Impl::draw(int64_t now_ns) {
  drawn_generation_ = machine_.video.generation.load(std::memory_order_acquire);
  drawn_cursor_lit_ = cursor_lit(now_ns);
  bool whole = window_dirty_;
  window_dirty_ = false;
  render_frame(machine_.video, drawn_cursor_lit_, frame_);
  // A resized window has a new surface.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  // The picture is painted straight into the window's pixels where they are 0xRRGGBB words, as
  // on every usual X display; otherwise into a canvas of that format, which SDL converts.
  SDL_Surface* target = surface;
  if (surface->format->format != SDL_PIXELFORMAT_RGB888) {
    if (canvas_ == nullptr || canvas_->w != surface->w || canvas_->h != surface->h) {
      if (canvas_ != nullptr) SDL_FreeSurface(canvas_);
      canvas_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
      if (canvas_ == nullptr) return;
      whole = true;
    }
    target = canvas_;
  }
  const PictureRect place = fit_picture(frame_.width, frame_.height, surface->w, surface->h);
  whole = whole || surface != shown_surface_ || !(place == shown_place_);
  const PictureScaler scaler(frame_.width, frame_.height, place);
  // The cursor's cell and its row of cells, where the server blinks it.
  std::optional<PictureRect> cell, row;
  if (server_blink_ && blink_shows()) {
    if (const std::optional<CellCorner> corner = cursor_cell(machine_.video, frame_.width)) {
      const PictureRect area = scaler.window_area_of(FrameArea{corner->x, corner->y, 8, 8});
      const PictureRect line = scaler.window_area_of(FrameArea{0, corner->y, frame_.width, 8});
      if (area.width > 0 && area.height > 0 && line.width > 0 && line.height > 0) {
        cell = area;
        row = line;
      }
    }
  }
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  auto* pixels = static_cast<uint32_t*>(target->pixels);
  const int pitch = target->pitch / static_cast<int>(sizeof(uint32_t));
  std::optional<SDL_Rect> update;
  if (whole) {
    std::fill(pixels, pixels + static_cast<ptrdiff_t>(pitch) * target->h, kBlack);
    scaler.paint(frame_, place, pixels, pitch);
    update = SDL_Rect{0, 0, surface->w, surface->h};
  } else {
    std::optional<PictureRect> area;
    if (const std::optional<FrameArea> changed = changed_area(shown_frame_, frame_)) {
      area = scaler.window_area_of(*changed);
    }
    // The server shows the cell in either phase, whatever the window's pixels last said there:
    // the cell it blinked and the one it is to blink are painted afresh.
    if (server_blink_) area = united(united(area, server_cell_), cell);
    if (area && area->width > 0 && area->height > 0) {
      scaler.paint(frame_, *area, pixels, pitch);
      update = SDL_Rect{area->x, area->y, area->width, area->height};
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (server_blink_) hand_blink_to_server(scaler, place, row, now_ns);
  if (server_blink_) server_cell_ = cell;
  if (update) {
    if (target != surface) {
      SDL_Rect to = *update;
      SDL_BlitSurface(canvas_, &*update, surface, &to);
    }
    SDL_UpdateWindowSurfaceRects(window_, &*update, 1);
  }
  std::swap(shown_frame_, frame_);
  shown_surface_ = surface;
  shown_place_ = place;
  // A server that refused the cell leaves the blink to the window, from a picture drawn afresh.
  if (window_dirty_) draw(now_ns);
}

WindowMonitor::WindowMonitor(MachineState& machine, const WindowOptions& options)
    : impl_(std::make_unique<Impl>(machine, options)) {}
WindowMonitor::~WindowMonitor() = default;

bool WindowMonitor::open(std::string* error) {
  try {
    impl_->open();
    return true;
  } catch (const WindowUnavailable& unavailable) {
    *error = std::string("cannot open a window: ") + unavailable.what();
    return false;
  }
}

int WindowMonitor::watch(ProgramChain& chain) {
  impl_->open();
  return impl_->run(chain);
}

int run_window_monitor(MachineState& machine, ProgramChain& chain, const WindowOptions& options) {
  WindowMonitor monitor(machine, options);
  return monitor.watch(chain);
}

}  // namespace pq
