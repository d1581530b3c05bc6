#include "monitor/window/speaker_sound.h"

#include <SDL.h>

#include "machine/speaker.h"

namespace pq {
namespace {

constexpr int kPreferredRate = 44100;
// About 12 ms a buffer: a beep starts at most that long after the program sounded it.
constexpr Uint16 kBufferSamples = 512;
constexpr int64_t kCloseAfterSilenceNs = 2'000'000'000;

}  // namespace

SpeakerSound::SpeakerSound(MachineState& machine) : machine_(machine) {
  // Tones that sounded before the monitor watched are not played late.
  seen_serial_ = machine_.speaker.serial.load();
}

SpeakerSound::~SpeakerSound() { close_device(); }

void SpeakerSound::update() {
  if (!available_) return;
  const uint32_t serial = machine_.speaker.serial.load(std::memory_order_acquire);
  if (serial != seen_serial_) {
    seen_serial_ = serial;
    if (device_ == 0 && read_speaker(machine_).kind != ToneKind::silent) open_device();
    return;
  }
  if (device_ != 0 && monotonic_ns() - last_sound_ns_.load() > kCloseAfterSilenceNs) {
    close_device();
  }
}

int64_t SpeakerSound::next_update_ns() const {
  if (device_ == 0) return 0;
  return last_sound_ns_.load() + kCloseAfterSilenceNs + 1;
}

void SpeakerSound::open_device() {
  // SDL's audio runs only while the device is open: its device watch (ALSA's wakes ten times a
  // second) would otherwise wake a waiting suite for nothing.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    available_ = false;
    return;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kPreferredRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kBufferSamples;
  wanted.callback = &SpeakerSound::fill_audio;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(
      nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device == 0) {
    // No sound device: silence from now on, which is no error.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    available_ = false;
    return;
  }
  // A new synthesiser has seen no serial yet, so it plays the tone that opened the device.
  synth_ = std::make_unique<ToneSynth>(obtained.freq);
  last_sound_ns_ = monotonic_ns();
  device_ = device;
  SDL_PauseAudioDevice(device_, 0);
}

void SpeakerSound::close_device() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
}

void SDLCALL SpeakerSound::fill_audio(void* self, Uint8* stream, int length) {
  auto& sound = *static_cast<SpeakerSound*>(self);
  const int64_t now = monotonic_ns();
  sound.synth_->follow(read_speaker(sound.machine_), now);
  sound.synth_->fill(reinterpret_cast<int16_t*>(stream), length / 2);
  if (sound.synth_->sounding()) sound.last_sound_ns_ = now;
}

}  // namespace pq
