/*
 * Packs the picture, screenshots, the speaker's tone and the picture's place into the messages
 * sent to the page. For a picture the video state is rendered with the cursor dark and, if one is
 * shown, again with it lit; the two are compared for the cursor's rectangle, and both go through
 * one shared palette. The JSON messages are built from their arguments alone.
 */
#include "monitor/web/web_frame.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "machine/speaker.h"
#include "monitor/window/picture_layout.h"

namespace pq {
namespace {

// Low byte first: 640 is 0x0280 and goes out as 0x80, 0x02. Values must lie within 0 to 65535, as
// higher bits are dropped.
void put_u16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// Numbers colours in the order they are first asked for. Indices and the count in the message are
// one byte each, so a picture may hold at most 255 different colours.
class Palette {
 public:
  uint8_t index_of(Rgb colour) {
    for (size_t i = 0; i < colours_.size(); ++i) {
      if (colours_[i] == colour) return static_cast<uint8_t>(i);
    }
    colours_.push_back(colour);
    return static_cast<uint8_t>(colours_.size() - 1);
  }
  const std::vector<Rgb>& colours() const { return colours_; }

 private:
  std::vector<Rgb> colours_;
};

struct CursorPatch {
  int x = 0, y = 0, width = 0, height = 0;
};

// The pixels that the lit cursor changes, as the smallest rectangle holding them.
CursorPatch cursor_patch(const NativeFrame& dark, const NativeFrame& lit) {
  // The bounds start inverted, so the first differing pixel sets all four; right stays -1 when
  // nothing differs. Differences in columns 8 to 15 and rows 6 to 7 give x 8, y 6, width 8, height
  // 2. Both frames must have the same size.
  int left = dark.width, right = -1, top = dark.height, bottom = -1;
  for (int y = 0; y < dark.height; ++y) {
    for (int x = 0; x < dark.width; ++x) {
      if (dark.at(x, y) == lit.at(x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

std::string picture_message(const VideoState& video) {
  const NativeFrame dark = render_frame(video, false);
  CursorPatch patch;
  NativeFrame lit;
  if (video.cursor_shown) {
    lit = render_frame(video, true);
    patch = cursor_patch(dark, lit);
  }
  Palette palette;
  // The indices are gathered apart because the palette stands before them in the message and is
  // complete only after the last pixel.
  std::string indices;
  indices.reserve(dark.pixels.size() + static_cast<size_t>(patch.width * patch.height));
  for (int y = patch.y; y < patch.y + patch.height; ++y) {
    for (int x = patch.x; x < patch.x + patch.width; ++x) {
      indices += static_cast<char>(palette.index_of(lit.at(x, y)));
    }
  }
  for (Rgb pixel : dark.pixels) indices += static_cast<char>(palette.index_of(pixel));

  std::string out;
  out.reserve(32 + indices.size());
  out += static_cast<char>(kPictureMessage);
  put_u16(out, dark.width);
  put_u16(out, dark.height);
  out += static_cast<char>(palette.colours().size());
  for (Rgb colour : palette.colours()) {
    out += static_cast<char>(colour >> 16);
    out += static_cast<char>((colour >> 8) & 0xFF);
    out += static_cast<char>(colour & 0xFF);
  }
  put_u16(out, patch.x);
  put_u16(out, patch.y);
  put_u16(out, patch.width);
  put_u16(out, patch.height);
  out += indices;
  return out;
}

std::string screenshot_message(const std::string& name, const std::string& png) {
  std::string out;
  out += static_cast<char>(kScreenshotMessage);
  // The length has one byte, so a longer name is cut to 255 bytes; both lines must use the same
  // limit, or the page would look for the PNG at the wrong place.
  out += static_cast<char>(std::min<size_t>(name.size(), 255));
  out += name.substr(0, 255);
  out += png;
  return out;
}

std::string tone_message(const SpeakerSnapshot& speaker, int64_t now_ns) {
  nlohmann::json parts = nlohmann::json::array();
  if (speaker.kind == ToneKind::beep) {
    parts.push_back({kBeepHz, static_cast<double>(speaker.end_ns - speaker.start_ns) / 1e6});
  } else if (speaker.kind == ToneKind::refusal) {
    // The refusal beep: one clock tick high, then the rest of it an octave lower.
    const int64_t length = speaker.end_ns - speaker.start_ns;
    // A refusal shorter than one clock tick is all high tone, and its low part lasts 0 ms.
    const int64_t first = std::min(length, kClockTickNs);
    parts.push_back({kRefusalHighHz, static_cast<double>(first) / 1e6});
    parts.push_back({kRefusalLowHz, static_cast<double>(length - first) / 1e6});
  }
  // A start that lies after now_ns counts as 0 ms late, never as a negative time.
  const double late_ms = static_cast<double>(std::max<int64_t>(0, now_ns - speaker.start_ns)) / 1e6;
  return nlohmann::json{{"t", "tone"}, {"parts", parts}, {"late", late_ms}}.dump();
}

std::string place_message(int native_width, int area_width, int area_height) {
  const PictureRect place = fit_picture(native_width, kNativeHeight, area_width, area_height);
  return nlohmann::json{{"t", "place"}, {"x", place.x}, {"y", place.y}, {"w", place.width},
                        {"h", place.height}}
      .dump();
}

}  // namespace pq
