/*
 * Turns the machine's speaker state into square-wave samples. A snapshot read by read_speaker goes
 * to follow, which cuts a new tone into one or two segments counted in samples, and fill plays
 * these off. The place reached (segment, samples left, phase) is kept between calls, so a tone
 * runs on from one buffer to the next; nothing locks it, so follow and fill must not run at the
 * same time.
 */
#include "monitor/window/tone_synth.h"

#include <algorithm>
#include <atomic>

#include "machine/speaker.h"

namespace pq {
namespace {

// A tone noticed up to this late still sounds whole: the audio device's buffer and its opening
// delay it by this much at most, and cutting its start would shorten it.
constexpr int64_t kLateSlackNs = 150'000'000;

int64_t load(int64_t& field) { return std::atomic_ref<int64_t>(field).load(std::memory_order_relaxed); }

}  // namespace

SpeakerSnapshot read_speaker(MachineState& machine) {
  SpeakerState& speaker = machine.speaker;
  SpeakerSnapshot snapshot;
  for (;;) {
    uint32_t before = speaker.serial.load(std::memory_order_acquire);
    snapshot.kind = std::atomic_ref<ToneKind>(speaker.kind).load(std::memory_order_relaxed);
    snapshot.start_ns = load(speaker.start_ns);
    snapshot.end_ns = load(speaker.end_ns);
    // Keeps the field reads above from moving past the second look at the serial; a serial that
    // changed meanwhile means a mixed reading, taken again.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (speaker.serial.load(std::memory_order_relaxed) == before) {
      snapshot.serial = before;
      return snapshot;
    }
  }
}

ToneSynth::ToneSynth(int sample_rate) : sample_rate_(sample_rate) {}

int64_t ToneSynth::samples_of(int64_t ns) const {
  // Adding half a second's worth rounds to the nearest sample: 15,000 ns at 44100 Hz is 0.66 and
  // gives 1.
  return (ns * sample_rate_ + 500'000'000) / 1'000'000'000;
}

void ToneSynth::follow(const SpeakerSnapshot& speaker, int64_t now_ns) {
  // The same serial again must not restart the tone; before the first call serial_ is empty, so
  // even serial 0 counts as new.
  if (serial_ == speaker.serial) return;
  serial_ = speaker.serial;
  segment_count_ = 0;
  segment_ = 0;
  if (speaker.kind != ToneKind::silent) start(speaker, now_ns);
}

void ToneSynth::start(const SpeakerSnapshot& speaker, int64_t now_ns) {
  const int64_t length = speaker.end_ns - speaker.start_ns;
  if (speaker.kind == ToneKind::beep) {
    segments_[0] = {static_cast<double>(kBeepHz), samples_of(length)};
    segment_count_ = 1;
  } else {
    // The refusal beep: one clock tick high, then the rest of it an octave lower.
    const int64_t first = std::min(length, kClockTickNs);
    segments_[0] = {static_cast<double>(kRefusalHighHz), samples_of(first)};
    // Taken from the rounded whole, so both segments add up to it exactly; 0 for a tone within one
    // tick.
    segments_[1] = {static_cast<double>(kRefusalLowHz), samples_of(length) - samples_of(first)};
    segment_count_ = 2;
  }
  int64_t late = samples_of(std::max<int64_t>(0, now_ns - speaker.start_ns - kLateSlackNs));
  phase_ = 0;
  for (segment_ = 0; segment_ < segment_count_; ++segment_) {
    // Lateness beyond a segment carries into the next: 2205 samples late with 2000 here leaves 205
    // to skip there.
    left_ = segments_[segment_].samples - late;
    if (left_ > 0) return;
    late = -left_;
  }
}

void ToneSynth::fill(int16_t* samples, int count) {
  for (int i = 0; i < count; ++i) {
    if (!sounding()) {
      samples[i] = 0;
      continue;
    }
    samples[i] = phase_ < 0.5 ? kSpeakerAmplitude : static_cast<int16_t>(-kSpeakerAmplitude);
    phase_ += segments_[segment_].hz / sample_rate_;
    if (phase_ >= 1.0) phase_ -= 1.0;
    if (--left_ > 0) continue;
    while (++segment_ < segment_count_) {
      left_ = segments_[segment_].samples;
      if (left_ > 0) break;
    }
  }
}

}  // namespace pq
