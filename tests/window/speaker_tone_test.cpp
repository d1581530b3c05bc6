// The speaker's tones as samples: the beep at 800 Hz for 0.22 s, the refusal beep at 1000 Hz
// and then 500 Hz for one clock tick each. Measured from the synthesiser, and from what SDL's
// audio really played, through SDL's file-writing audio driver.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "machine/machine.h"
#include "machine/speaker.h"
#include "monitor/window/speaker_sound.h"
#include "monitor/window/tone_synth.h"

namespace pq {
namespace {

constexpr int kRate = 44100;
constexpr double kTickSeconds = kClockTickNs / 1e9;

// One stretch of sound between silences.
struct Sound {
  size_t first = 0;
  size_t length = 0;
};

// Groups neighbouring nonzero samples into runs: 0, 5, -5, 0, 3 gives one sound at 1 of length 2
// and one at 4 of length 1. A single zero sample splits a sound, so the tests that expect one
// sound also demand a tone without zeros inside it.
std::vector<Sound> sounds_in(const std::vector<int16_t>& samples) {
  std::vector<Sound> sounds;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    if (!sounds.empty() && sounds.back().first + sounds.back().length == i) {
      ++sounds.back().length;
    } else {
      sounds.push_back({i, 1});
    }
  }
  return sounds;
}

// The frequency from the zero crossings: two of them a period.
double frequency_of(const std::vector<int16_t>& samples, size_t first, size_t length) {
  // A beep of 0.22 s at 800 Hz has about 352 crossings, and 352 / 2 / 0.22 gives 800 again. The
  // loop starts one past the first sample because each is compared with the one before it.
  int crossings = 0;
  for (size_t i = first + 1; i < first + length; ++i) {
    crossings += (samples[i] > 0) != (samples[i - 1] > 0);
  }
  return crossings / 2.0 / (static_cast<double>(length) / kRate);
}

// Both limits are five percent: 0.209 to 0.231 s, and 760 to 840 Hz.
void expect_beep(const std::vector<int16_t>& samples, const Sound& sound) {
  EXPECT_NEAR(static_cast<double>(sound.length) / kRate, 0.22, 0.22 * 0.05);
  EXPECT_NEAR(frequency_of(samples, sound.first, sound.length), 800, 800 * 0.05);
}

void expect_refusal(const std::vector<int16_t>& samples, const Sound& sound) {
  EXPECT_NEAR(static_cast<double>(sound.length) / kRate, 2 * kTickSeconds, 2 * kTickSeconds * 0.05);
  const auto tick = static_cast<size_t>(kTickSeconds * kRate);
  // Without this check a sound shorter than a tick would make the unsigned sound.length - tick
  // below wrap to a huge length, and the count would run past the samples.
  ASSERT_GE(sound.length, tick);
  EXPECT_NEAR(frequency_of(samples, sound.first, tick), 1000, 1000 * 0.05);
  EXPECT_NEAR(frequency_of(samples, sound.first + tick, sound.length - tick), 500, 500 * 0.05);
}

// Builds the snapshot with an end that fits its kind: kBeepNs after the start for a beep, two
// clock ticks after it for a refusal.
SpeakerSnapshot tone(uint32_t serial, ToneKind kind, int64_t start_ns) {
  return {serial, kind, start_ns, start_ns + (kind == ToneKind::beep ? kBeepNs : 2 * kClockTickNs)};
}

// Takes the next stretch of samples from the synth, so a second call goes on where the first one
// stopped.
std::vector<int16_t> play(ToneSynth& synth, double seconds) {
  std::vector<int16_t> samples(static_cast<size_t>(seconds * kRate));
  synth.fill(samples.data(), static_cast<int>(samples.size()));
  return samples;
}

TEST(ToneSynthTest, BeepIs800HzFor220Milliseconds) {
  ToneSynth synth(kRate);
  synth.follow(tone(1, ToneKind::beep, 1'000'000), 1'000'000);
  // Half a second is longer than the beep, so its end lies within the samples and its length can
  // be measured.
  std::vector<int16_t> samples = play(synth, 0.5);
  auto sounds = sounds_in(samples);
  ASSERT_EQ(sounds.size(), 1u);
  expect_beep(samples, sounds[0]);
}

TEST(ToneSynthTest, RefusalIsTwoTicksHighThenLow) {
  ToneSynth synth(kRate);
  synth.follow(tone(7, ToneKind::refusal, 0), 0);
  std::vector<int16_t> samples = play(synth, 0.3);
  auto sounds = sounds_in(samples);
  // One sound means that the high tone passes into the low one without a silent sample between
  // them.
  ASSERT_EQ(sounds.size(), 1u);
  expect_refusal(samples, sounds[0]);
}

TEST(ToneSynthTest, ATonePartlyOverWhenNoticedSoundsOnlyItsRest) {
  ToneSynth synth(kRate);
  // Noticed 200 ms late: the device's usual delay is forgiven, the rest is gone.
  synth.follow(tone(1, ToneKind::beep, 0), 200'000'000);
  auto sounds = sounds_in(play(synth, 0.5));
  ASSERT_EQ(sounds.size(), 1u);
  // Of the 220 ms only 20 are left by the clock, yet between 100 and 200 ms must sound. The
  // forgiven delay therefore has to lie between 80 and 180 ms.
  EXPECT_LT(sounds[0].length, static_cast<size_t>(0.2 * kRate));
  EXPECT_GT(sounds[0].length, static_cast<size_t>(0.1 * kRate));
}

TEST(ToneSynthTest, ATonePastItsEndOrSeenBeforeStaysSilent) {
  ToneSynth synth(kRate);
  // Noticed 200 ms after its end, which is later than the forgiven delay can make up for.
  synth.follow(tone(1, ToneKind::beep, 0), kBeepNs + 200'000'000);
  EXPECT_TRUE(sounds_in(play(synth, 0.3)).empty());

  ToneSynth again(kRate);
  again.follow(tone(2, ToneKind::beep, 0), 0);
  play(again, 0.3);
  // The time is given as 0 again, so the tone is not late and the serial alone can keep it silent.
  again.follow(tone(2, ToneKind::beep, 0), 0);  // the same serial: no new tone
  EXPECT_TRUE(sounds_in(play(again, 0.3)).empty());
}

TEST(ToneSynthTest, StoppingSilencesAtOnce) {
  ToneSynth synth(kRate);
  synth.follow(tone(1, ToneKind::beep, 0), 0);
  play(synth, 0.05);
  // The 50 ms here match the 0.05 s already played, which leaves most of the beep still to come
  // when the silent snapshot arrives.
  synth.follow({2, ToneKind::silent, 0, 50'000'000}, 50'000'000);
  EXPECT_FALSE(synth.sounding());
  EXPECT_TRUE(sounds_in(play(synth, 0.3)).empty());
}

TEST(ToneSynthTest, ANewToneCutsTheOneBefore) {
  ToneSynth synth(kRate);
  synth.follow(tone(1, ToneKind::beep, 0), 0);
  play(synth, 0.1);
  // The beep would go on for another 120 ms. Had it not been cut, the first tick would measure
  // near 800 Hz instead of 1000.
  synth.follow(tone(2, ToneKind::refusal, 100'000'000), 100'000'000);
  std::vector<int16_t> samples = play(synth, 0.3);
  auto sounds = sounds_in(samples);
  ASSERT_EQ(sounds.size(), 1u);
  expect_refusal(samples, sounds[0]);
}

class SpeakerSoundDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = std::filesystem::temp_directory_path() /
            ("pq_speaker_" + std::to_string(getpid()) + ".raw");
    // The driver and its file are chosen before a test makes its SpeakerSound, because SDL reads
    // these variables when its audio starts.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::filesystem::remove(file_);
  }

  // Runs the window's sound as its loop does, for a while.
  static void keep_updating(SpeakerSound& sound, std::chrono::milliseconds how_long) {
    auto until = std::chrono::steady_clock::now() + how_long;
    while (std::chrono::steady_clock::now() < until) {
      sound.update();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Reads the file as raw 16-bit samples in the host's byte order. An odd last byte is dropped,
  // and a file that does not exist gives no samples.
  std::vector<int16_t> recorded() const {
    std::ifstream in(file_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  std::filesystem::path file_;
};

TEST_F(SpeakerSoundDiskTest, PlaysTheBeepAndTheRefusalBeepThroughSdlAudio) {
  auto machine = make_private_machine();
  {
    // The inner block destroys the sound before the recording is read, while the machine it refers
    // to outlives it.
    SpeakerSound sound(*machine);
    keep_updating(sound, std::chrono::milliseconds(20));
    start_tone(*machine, ToneKind::beep);
    // Waits well past the 220 ms of the beep, since a refusal started earlier would cut it and no
    // silence would part the two sounds.
    keep_updating(sound, std::chrono::milliseconds(450));
    // SDL's audio starts with the first tone.
    if (!sound.available()) {
      GTEST_SKIP() << "SDL has no 'disk' audio driver here: " << SDL_GetError();
    }
    start_tone(*machine, ToneKind::refusal);
    keep_updating(sound, std::chrono::milliseconds(350));
  }
  std::vector<int16_t> samples = recorded();
  auto sounds = sounds_in(samples);
  ASSERT_EQ(sounds.size(), 2u) << "recorded " << samples.size() << " samples";
  expect_beep(samples, sounds[0]);
  expect_refusal(samples, sounds[1]);
}

TEST(SpeakerSoundTest, NoAudioDeviceIsNoError) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  auto machine = make_private_machine();
  {
    SpeakerSound sound(*machine);
    // The tone comes before the update because SDL's audio starts with the first tone; without one
    // the missing driver would not be tried.
    start_tone(*machine, ToneKind::beep);
    sound.update();
    EXPECT_FALSE(sound.available());
  }
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace pq
