/*
 * Starts and stops the speaker's one tone by writing its kind and times into the shared machine,
 * then moving the serial and ringing the monitor. Nothing here waits: a new tone simply replaces
 * the one before.
 */
#include "machine/speaker.h"

#include <ctime>

#include "machine/monitor_bell.h"

namespace pq {

int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

namespace {

void sound(MachineState& machine, ToneKind kind) {
  SpeakerState& speaker = machine.speaker;
  int64_t now = monotonic_ns();
  speaker.kind = kind;
  speaker.start_ns = now;
  // A beep lasts 220,000,000 ns; another kind lasts two ticks, 109,890,110 ns.
  speaker.end_ns = now + (kind == ToneKind::beep ? kBeepNs : 2 * kClockTickNs);
  // The serial moves after the fields are written, so that a monitor seeing the new number finds
  // the new tone.
  speaker.serial.fetch_add(1);
  ring_monitor(machine);
}

}  // namespace

void start_tone(MachineState& machine, ToneKind kind) {
  SpeakerState& speaker = machine.speaker;
  sound(machine, kind);
  if (kind == ToneKind::beep) ++speaker.beeps;
  if (kind == ToneKind::refusal) ++speaker.refusals;
}

void sound_buffer_full(MachineState& machine) { sound(machine, ToneKind::beep); }

void stop_tone(MachineState& machine) {
  SpeakerState& speaker = machine.speaker;
  if (speaker.kind == ToneKind::silent) return;
  speaker.kind = ToneKind::silent;
  speaker.end_ns = monotonic_ns();
  speaker.serial.fetch_add(1);
  ring_monitor(machine);
}

int64_t tone_end_ns(const MachineState& machine) {
  // 0 serves as a time already past, so a wait for silence ends at once.
  return machine.speaker.kind == ToneKind::silent ? 0 : machine.speaker.end_ns;
}

}  // namespace pq
