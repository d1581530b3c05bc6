#include "monitor/window/blink_schedule.h"

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

// A display shows from about 20 to 500 frames a second; frames that come slower or faster are
// no display's (a server counts at 1 a second for a window that no screen shows).
constexpr int64_t kShortestFrameNs = 2'000'000;
constexpr int64_t kLongestFrameNs = 50'000'000;
// How long the frames must have run before their own length is taken over the one counted with:
// a frame's time, as the server tells it, may be off by a frame.
constexpr int64_t kMeasuredOverNs = 1'000'000'000;

int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

int frames_per_blink_phase(int64_t frame_length_ns) {
  if (frame_length_ns <= 0) return 1;
  return static_cast<int>(std::max<int64_t>(1, std::llround(static_cast<double>(kCursorBlinkNs) /
                                                            static_cast<double>(frame_length_ns))));
}

BlinkSchedule::BlinkSchedule(const FrameClock& clock, int64_t now_ns, bool lit_now)
    : clock_(clock), frames_per_phase_(frames_per_blink_phase(clock.frame_length_ns)) {
  // The frame nearest the turn the window's own timer would have made.
  const int64_t turn_ns = (floor_div(now_ns, kCursorBlinkNs) + 1) * kCursorBlinkNs;
  const int64_t from_clock = turn_ns - clock_.frame_ns;
  anchor_ = clock_.frame + static_cast<uint64_t>(floor_div(from_clock + clock_.frame_length_ns / 2,
                                                           clock_.frame_length_ns));
  anchor_lit_ = !lit_now;
  // Where the turn falls on the frame that shows now, the phase begins there.
  if (anchor_ <= frame_at(now_ns)) anchor_ = frame_at(now_ns) + 1;
}

uint64_t BlinkSchedule::frame_at(int64_t ns) const {
  return clock_.frame + static_cast<uint64_t>(floor_div(ns - clock_.frame_ns, clock_.frame_length_ns));
}

int64_t BlinkSchedule::time_of(uint64_t frame) const {
  return clock_.frame_ns + static_cast<int64_t>(frame - clock_.frame) * clock_.frame_length_ns;
}

int64_t BlinkSchedule::phase_index(uint64_t frame) const {
  return floor_div(static_cast<int64_t>(frame - anchor_), frames_per_phase_);
}

bool BlinkSchedule::lit_at(int64_t ns) const {
  const bool odd = (phase_index(frame_at(ns)) & 1) != 0;
  return anchor_lit_ != odd;
}

std::vector<BlinkPhase> BlinkSchedule::phases(int64_t from_ns, int64_t until_ns) const {
  std::vector<BlinkPhase> phases;
  const int64_t first = phase_index(frame_at(from_ns));
  const int64_t last = phase_index(frame_at(std::max(from_ns, until_ns)));
  for (int64_t k = first; k <= last; ++k) {
    phases.push_back({anchor_ + static_cast<uint64_t>(k * frames_per_phase_), anchor_lit_ != ((k & 1) != 0)});
  }
  return phases;
}

bool BlinkSchedule::resync(const FrameClock& now) {
  const int64_t elapsed_ns = now.frame_ns - clock_.frame_ns;
  const int64_t frames = static_cast<int64_t>(now.frame - clock_.frame);
  if (elapsed_ns < kMeasuredOverNs) {
    if (frames < 0) return false;
    clock_.frame_ns = now.frame_ns;
    clock_.frame = now.frame;
    return true;
  }
  if (frames <= 0) return false;
  const int64_t measured_ns = elapsed_ns / frames;
  if (measured_ns < kShortestFrameNs || measured_ns > kLongestFrameNs) return false;
  const int frames_per_phase = frames_per_blink_phase(measured_ns);
  if (frames_per_phase != frames_per_phase_) {
    // The phase that shows goes on from the frame it began at, at the new count.
    const int64_t k = phase_index(now.frame);
    anchor_ += static_cast<uint64_t>(k * frames_per_phase_);
    anchor_lit_ = anchor_lit_ != ((k & 1) != 0);
    frames_per_phase_ = frames_per_phase;
  }
  clock_ = FrameClock{now.frame_ns, now.frame, measured_ns};
  return true;
}

}  // namespace pq
