#pragma once
// The PC speaker's sound: square waves at the frequencies the timer was set to, for as long as
// the machine's speaker state says. The synthesiser follows the state (its serial number says
// when a tone started or stopped) and writes samples; it knows nothing of audio devices.

#include <cstdint>
#include <optional>

#include "machine/machine_state.h"

namespace pq {

struct SpeakerSnapshot {
  uint32_t serial = 0;
  ToneKind kind = ToneKind::silent;
  int64_t start_ns = 0;
  int64_t end_ns = 0;
};

// The speaker's state as one consistent reading: the program may start a tone while the
// monitor reads.
SpeakerSnapshot read_speaker(MachineState& machine);

class ToneSynth {
 public:
  explicit ToneSynth(int sample_rate);

  // Takes note of the speaker's state at `now_ns` (CLOCK_MONOTONIC). A tone that started since
  // the last look starts sounding from its beginning; one noticed so late that part of it is
  // already over sounds only its rest; a stop silences at once.
  void follow(const SpeakerSnapshot& speaker, int64_t now_ns);
  // Writes the next samples (signed 16-bit, one channel).
  void fill(int16_t* samples, int count);
  bool sounding() const { return segment_ < segment_count_; }

 private:
  struct Segment {
    double hz = 0;
    int64_t samples = 0;
  };

  void start(const SpeakerSnapshot& speaker, int64_t now_ns);
  int64_t samples_of(int64_t ns) const;

  int sample_rate_;
  std::optional<uint32_t> serial_;
  Segment segments_[2];
  int segment_count_ = 0;
  int segment_ = 0;  // the one sounding; segment_count_ when silent
  int64_t left_ = 0;  // samples left of the sounding segment
  double phase_ = 0;  // 0 to 1 through one period; the first half is high
};

// How loud the speaker is: a fifth of full scale.
inline constexpr int16_t kSpeakerAmplitude = 6500;

}  // namespace pq
