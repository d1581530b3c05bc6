#pragma once
// What the server tells the page, as the page reads it: the picture as one binary message, and
// the speaker's tone, where the picture goes, and news as small JSON texts.
//
// A picture message (all numbers little-endian, 16 bits unless said otherwise):
//   byte 1; width, height; the palette: a byte n and n colours of three bytes (R, G, B);
//   the cursor: x, y, w, h of the cells it lights (w 0 when no cursor shows), then w * h
//   palette indices of those pixels lit; then width * height palette indices, row by row.
// The page blinks the cursor itself, between the picture and the picture with the lit
// pixels laid over it, so a blinking cursor costs the server nothing.
// A screenshot message: byte 2, a byte n, the file's name in n bytes, the PNG's bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "monitor/window/native_frame.h"
#include "monitor/window/tone_synth.h"

namespace pq {

inline constexpr uint8_t kPictureMessage = 1;
inline constexpr uint8_t kScreenshotMessage = 2;

// The picture of the video state as a picture message.
std::string picture_message(const VideoState& video);

std::string screenshot_message(const std::string& name, const std::string& png);

// The speaker's tone: {"t":"tone","parts":[[hz,ms],...],"late":ms}, the whole tone and how long
// ago, at `now_ns`, it started; the page sounds what is left of it. A silent speaker gives no
// parts, which silences the page.
std::string tone_message(const SpeakerSnapshot& speaker, int64_t now_ns);

// Where the picture goes in a tab's picture area of `area_width` x `area_height` device
// pixels, for a picture `native_width` wide: {"t":"place","x":..,"y":..,"w":..,"h":..}.
std::string place_message(int native_width, int area_width, int area_height);

}  // namespace pq
