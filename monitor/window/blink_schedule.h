#pragma once
// The cursor's blink counted in the display's frames: the X server's frame counter (its media
// stream counter, MSC) is what a present waits for, so a blink handed to the server ahead of
// time is a frame number and the phase that begins there. The phase stays lit, then dark, for
// as many frames as come closest to the CGA's 133 ms, whatever the display's refresh.

#include <cstdint>
#include <vector>

namespace pq {

// The CGA blinks its cursor every 8 frames at 60 frames a second: lit, then dark, 133 ms each.
inline constexpr int64_t kCursorBlinkNs = 133'333'333;

// Where the display's frames stand: frame `frame` began at `frame_ns` (CLOCK_MONOTONIC), and a
// frame lasts `frame_length_ns`.
struct FrameClock {
  int64_t frame_ns = 0;
  uint64_t frame = 0;
  int64_t frame_length_ns = 16'666'667;
};

// A phase of the blink as a present: from frame `frame` on, the cursor is `lit` or dark.
struct BlinkPhase {
  uint64_t frame = 0;
  bool lit = false;

  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

// The frames that come closest to a blink phase at the given frame length; at least one.
int frames_per_blink_phase(int64_t frame_length_ns);

class BlinkSchedule {
 public:
  // The phase that shows at `now_ns` goes on as it is (`lit_now`) and turns at the next frame
  // that ends a phase; a blink handed over from a timer of the window's own so turns where it
  // would have.
  BlinkSchedule(const FrameClock& clock, int64_t now_ns, bool lit_now);

  int frames_per_phase() const { return frames_per_phase_; }
  const FrameClock& clock() const { return clock_; }

  // The frame that shows at `ns`, as the clock counts.
  uint64_t frame_at(int64_t ns) const;
  // When frame `frame` begins.
  int64_t time_of(uint64_t frame) const;
  bool lit_at(int64_t ns) const;
  // The phase that shows at `from_ns` (its first frame may have passed) and every one that
  // begins up to `until_ns`, in order.
  std::vector<BlinkPhase> phases(int64_t from_ns, int64_t until_ns) const;

  // Where the frames stand now, as the server says. The blink keeps its phases where the frames
  // keep the pace the schedule counted with; a frame length that differs is taken, and the
  // phase that shows goes on from where it stands. False where the frames do not move as a
  // display's do (none came in a second, or a frame far longer or shorter than a display's):
  // the server does not show the blink.
  bool resync(const FrameClock& now);

 private:
  int64_t phase_index(uint64_t frame) const;

  FrameClock clock_;
  int frames_per_phase_;
  uint64_t anchor_;  // a frame where a phase begins
  bool anchor_lit_;
};

}  // namespace pq
