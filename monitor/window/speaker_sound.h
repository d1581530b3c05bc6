#pragma once
// The machine's speaker through the host's sound: SDL's audio, started when a tone sounds and
// ended again after a while of silence, so that a suite waiting at its menu keeps no audio
// stream or audio thread running. A host without a sound device gives no error: the suite runs
// silently.

#include <SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "machine/machine_state.h"
#include "monitor/window/tone_synth.h"

namespace pq {

class SpeakerSound {
 public:
  explicit SpeakerSound(MachineState& machine);
  ~SpeakerSound();
  SpeakerSound(const SpeakerSound&) = delete;
  SpeakerSound& operator=(const SpeakerSound&) = delete;

  // Called often by the window's loop: opens the device when a tone starts, closes it when
  // it has been silent long enough.
  void update();
  // When `update` next has something to do by itself (closing the device); 0 when it has not.
  int64_t next_update_ns() const;
  // Whether the host has sound at all; false once starting SDL's audio or opening the device
  // has failed.
  bool available() const { return available_; }

 private:
  static void SDLCALL fill_audio(void* self, Uint8* stream, int length);
  void open_device();
  void close_device();

  MachineState& machine_;
  bool available_ = true;
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<ToneSynth> synth_;
  uint32_t seen_serial_ = 0;
  std::atomic<int64_t> last_sound_ns_{0};  // when the device last played a tone
};

}  // namespace pq
