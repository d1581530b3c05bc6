#pragma once
// The cursor's blink shown by the X server itself, so that a window waiting at a name prompt
// sleeps through it. The server is handed the cursor's cell twice, lit and dark (two small
// pixmaps), and the phases of the next seconds as presents (the Present extension) that show
// one or the other at the frame where each phase begins; the server shows them by its own frame
// clock and tells the window nothing. The window tops the queue up every few seconds, and hands
// the cell over again whenever what it shows changes: a present queued for a frame is replaced
// by the next one for the same frame, so every phase still queued is handed over again, the
// ones no longer wanted as presents that land outside the window and paint nothing.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "monitor/window/blink_schedule.h"
#include "monitor/window/picture_layout.h"

namespace pq {

// How far ahead the phases are queued, and how long before they run out the queue is topped up.
inline constexpr int64_t kBlinkQueuedNs = 6'000'000'000;
inline constexpr int64_t kBlinkToppedUpBeforeNs = 3'000'000'000;

class ServerBlink {
 public:
  // Null where the window's server cannot show the blink: no X11 window, no Present, pixels that
  // are not 0xRRGGBB words, a library missing. The blink goes on from `now_ns` as `lit_now`.
  static std::unique_ptr<ServerBlink> start(SDL_Window* window, int64_t now_ns, bool lit_now);
  ~ServerBlink();
  ServerBlink(const ServerBlink&) = delete;
  ServerBlink& operator=(const ServerBlink&) = delete;

  // The phase that shows at `ns`, as the server counts its frames.
  bool lit_at(int64_t ns) const { return schedule_.lit_at(ns); }

  // The cursor's cell at `cell` (window pixels) as it shows lit and dark, `cell.width` pixels a
  // row: the phase that shows now is handed over again (it shows at the next frame) with every
  // one up to kBlinkQueuedNs ahead. False where the server refused: the caller takes the blink
  // back.
  bool blink(const PictureRect& cell, const std::vector<uint32_t>& lit, const std::vector<uint32_t>& dark,
             int64_t now_ns);
  // No cursor shows: the phases still queued paint nothing.
  void stop(int64_t now_ns);
  // When the queue wants topping up; 0 while it blinks nothing.
  int64_t top_up_ns() const;
  // Looks where the frames stand and queues up to kBlinkQueuedNs ahead. False where the server no
  // longer keeps to its frames: the queue is stopped and the caller takes the blink back.
  bool top_up(int64_t now_ns);

 private:
  struct Connection;
  ServerBlink(std::unique_ptr<Connection> connection, const BlinkSchedule& schedule);
  bool make_pixmaps(int width, int height);
  bool queue(int64_t now_ns);
  void present(bool lit, int x, int y, uint64_t frame);

  std::unique_ptr<Connection> x_;
  BlinkSchedule schedule_;
  PictureRect cell_;
  bool blinking_ = false;
  bool presented_ = false;  // the first present is checked
  std::vector<uint64_t> queued_;  // the frames that have a present queued, in order
};

}  // namespace pq
