#pragma once
// The cursor's blink shown by the X server itself, so that a window waiting at a name prompt
// sleeps through it. The server holds the cursor's row of cells twice, lit and dark (two pixmaps
// of the row's window pixels), and is handed the phases of the next seconds as presents (the
// Present extension) that show one or the other at the frame where each phase begins; it shows
// them by its own frame clock and tells the window nothing. A present copies its pixmap when it
// shows, so a change within the row (a character typed, the cursor moved along it) is painted
// into the two pixmaps and the presents queued show it. Only when the row moves (another row,
// a window of another size) are the queued phases handed over again: a present queued for a
// frame is replaced by the next one for the same frame, and the phases no longer wanted become
// presents that land outside the window and paint nothing. The window tops the queue up every
// few seconds.
//
// A present handed over for a frame the server is already showing is not replaced but shows at
// the next frame, after the window's own pixels that went out with its replacement. So the
// pixmaps of a row the cursor has left go on holding what the window shows there, without a
// cursor, until every such present has shown; the next row takes another pair.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "monitor/window/blink_schedule.h"
#include "monitor/window/picture_layout.h"

namespace pq {

// How far ahead the phases are queued, and how long before they run out the queue is topped up:
// each top-up wakes the window and the server once, and the look-ahead is how long the server
// goes on waking for phases that paint nothing once no cursor shows.
inline constexpr int64_t kBlinkQueuedNs = 8'000'000'000;
inline constexpr int64_t kBlinkToppedUpBeforeNs = 3'000'000'000;
// How often a top-up asks the server where its frames stand (a second wake of the window, for
// the answer): at the first, which finds a server whose frames do not move, and then now and
// then, which keeps the window's count of them from drifting.
inline constexpr int64_t kFramesAskedEveryNs = 30'000'000'000;
// How long the pixmaps of a row the cursor left are kept as the window shows it: a present that
// was not replaced shows within two frames of a display's.
inline constexpr int64_t kLeftRowKeptNs = 100'000'000;

// The window's pixels in a rectangle of the window, as they show without a cursor.
using WindowPixels = std::function<std::vector<uint32_t>(const PictureRect&)>;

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

  // The cursor's row at `row` (window pixels) as it shows lit and dark, `row.width` pixels a
  // line. A row elsewhere than the one blinking has the phase that shows now handed over again
  // (it shows at the next frame) with every one up to kBlinkQueuedNs ahead. False where the
  // server refused: the caller takes the blink back.
  bool blink(const PictureRect& row, const std::vector<uint32_t>& lit, const std::vector<uint32_t>& dark,
             int64_t now_ns, const WindowPixels& window);
  // No cursor shows: the phases still queued paint nothing.
  void stop(int64_t now_ns, const WindowPixels& window);
  // When the queue wants topping up; 0 while it blinks nothing.
  int64_t top_up_ns() const;
  // Looks where the frames stand and queues up to kBlinkQueuedNs ahead. False where the server no
  // longer keeps to its frames: the queue is stopped and the caller takes the blink back.
  bool top_up(int64_t now_ns, const WindowPixels& window);

 private:
  struct Connection;
  // The two pixmaps of a row, and what they hold.
  struct RowPixmaps {
    uint32_t lit = 0;
    uint32_t dark = 0;
    PictureRect row;
    std::vector<uint32_t> lit_pixels, dark_pixels;
    int64_t kept_until_ns = 0;  // a row the cursor left, shown as the window shows it till then
  };

  ServerBlink(std::unique_ptr<Connection> connection, const BlinkSchedule& schedule);
  // A pair of pixmaps for `row`: a free one of its size, or a new one; null where none is made.
  RowPixmaps* pixmaps_for(const PictureRect& row, int64_t now_ns);
  void hold(RowPixmaps& pixmaps, const std::vector<uint32_t>& lit, const std::vector<uint32_t>& dark, bool again);
  // The rows the cursor left lately, painted as the window shows them now.
  void keep_left_rows(int64_t now_ns, const WindowPixels& window);
  void leave_row(int64_t now_ns, const WindowPixels& window);
  // Every phase from the one that shows now to kBlinkQueuedNs ahead; `again`: those queued
  // already too, else only the ones after them. Not flushed.
  bool queue(int64_t now_ns, bool again);
  void present(uint32_t pixmap, int x, int y, uint64_t frame);

  std::unique_ptr<Connection> x_;
  BlinkSchedule schedule_;
  std::vector<std::unique_ptr<RowPixmaps>> pixmaps_;
  RowPixmaps* blinking_ = nullptr;  // the row that blinks; none while no cursor shows
  bool presented_ = false;          // the first present is checked
  int64_t frames_asked_ns_ = 0;     // when a top-up last asked where the frames stand
  std::vector<uint64_t> queued_;    // the frames that have a present queued, in order
};

}  // namespace pq
