#pragma once
// The PC speaker as the programmable interval timer drives it: one tone at a time, timed by the
// machine's clock. A monitor that can play sound follows `serial`.

#include <cstdint>

#include "machine/machine_state.h"

namespace pq {

// Nanoseconds of CLOCK_MONOTONIC, the clock that every process of the machine shares.
int64_t monotonic_ns();

inline constexpr int64_t kBeepNs = 220'000'000;         // code 7: about 0.22 s
inline constexpr int64_t kClockTickNs = 54'945'055;     // one timer tick, 1/18.2 s
inline constexpr int kBeepHz = 800;
inline constexpr int kRefusalHighHz = 1000;
inline constexpr int kRefusalLowHz = 500;

// Starts a tone now and counts it (beeps or refusals). The caller waits for an earlier tone
// first where the console's rules ask for that.
void start_tone(MachineState& machine, ToneKind kind);

// The BIOS's beep when the key buffer is full: it sounds like a code-7 beep but is not one, so
// it is not counted among the beeps.
void sound_buffer_full(MachineState& machine);

// Silences a tone that still sounds.
void stop_tone(MachineState& machine);

// When the current tone ends by itself (CLOCK_MONOTONIC ns); in the past when silent.
int64_t tone_end_ns(const MachineState& machine);

}  // namespace pq
