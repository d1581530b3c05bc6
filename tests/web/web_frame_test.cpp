/*
 * Checks the messages a tab is sent: the picture as packed bytes, and the tone and the picture's
 * place as JSON. For the picture, a decoder written here rebuilds two frames from the bytes, one
 * without the cursor and one with it, and the tests compare them with what render_frame draws from
 * the same VideoState. The JSON messages are parsed and compared with expected numbers or with
 * fit_picture. Each picture case gets a machine of its own, so no screen contents carry over.
 */
#include "monitor/web/web_frame.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "machine/machine.h"
#include "machine/speaker.h"
#include "monitor/window/picture_layout.h"

namespace pq {
namespace {

// The picture message read back as the page reads it.
struct Decoded {
  int width = 0, height = 0;
  std::vector<Rgb> palette;
  int cursor_x = 0, cursor_y = 0, cursor_width = 0, cursor_height = 0;
  NativeFrame dark;
  NativeFrame lit;  // dark with the cursor's pixels laid over
};

// Low byte first: 640 is sent as 0x80, 0x02 and read as 128 + 2 * 256. The casts come before the
// shift because char may be signed, and a byte such as 200 would otherwise turn negative and spoil
// the upper bits.
int u16(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

// Walks the message in order: the kind in byte 0, width and height at 1 and 3, the number of
// colours at 5, the palette from 6 at three bytes a colour, four 16-bit cursor numbers, the
// cursor's patch, then the picture. Patch and picture hold one palette index a pixel.
Decoded decode(const std::string& message) {
  Decoded out;
  EXPECT_EQ(message[0], kPictureMessage);
  out.width = u16(message, 1);
  out.height = u16(message, 3);
  const int count = static_cast<uint8_t>(message[5]);
  size_t at = 6;
  for (int i = 0; i < count; ++i, at += 3) {
    // The first byte of a colour lands in bits 16 to 23, the last in bits 0 to 7.
    out.palette.push_back(static_cast<uint8_t>(message[at]) << 16 | static_cast<uint8_t>(message[at + 1]) << 8 |
                          static_cast<uint8_t>(message[at + 2]));
  }
  out.cursor_x = u16(message, at);
  out.cursor_y = u16(message, at + 2);
  out.cursor_width = u16(message, at + 4);
  out.cursor_height = u16(message, at + 6);
  at += 8;
  // The patch comes before the picture in the message but is laid over it, so its start is kept
  // until the dark frame is complete.
  const size_t patch = at;
  at += static_cast<size_t>(out.cursor_width * out.cursor_height);
  // The size must match exactly, so neither a missing nor an extra byte goes unnoticed. A 640 by
  // 200 picture takes 128000 bytes here.
  EXPECT_EQ(message.size(), at + static_cast<size_t>(out.width * out.height));
  out.dark.width = out.width;
  out.dark.height = out.height;
  for (int i = 0; i < out.width * out.height; ++i) {
    // at() throws for an index beyond the palette, which fails the test instead of reading past
    // the end.
    out.dark.pixels.push_back(out.palette.at(static_cast<uint8_t>(message[at + i])));
  }
  out.lit = out.dark;
  for (int y = 0; y < out.cursor_height; ++y) {
    for (int x = 0; x < out.cursor_width; ++x) {
      out.lit.pixels[static_cast<size_t>((out.cursor_y + y) * out.width + out.cursor_x + x)] =
          out.palette.at(static_cast<uint8_t>(message[patch + y * out.cursor_width + x]));
    }
  }
  return out;
}

// The caller owns the machine and must keep it for as long as it uses a reference to its video
// state.
std::unique_ptr<MachineState> machine_in(VideoMode mode) {
  std::unique_ptr<MachineState> machine = make_private_machine();
  machine->video.mode = mode;
  return machine;
}

TEST(PictureMessage, CarriesThePictureTheWindowDraws) {
  struct Case {
    VideoMode mode;
    int width;
  };
  for (Case c : {Case{VideoMode::text80, 640}, Case{VideoMode::text40, 320}, Case{VideoMode::graphics320, 320},
                 Case{VideoMode::graphics640, 640}}) {
    std::unique_ptr<MachineState> machine = machine_in(c.mode);
    VideoState& video = machine->video;
    video.cursor_shown = 0;
    video.cells[0][0] = 'A';
    // Row 24 and column 39 count from 0. Column 39 is the last one in 40-column text, so the cell
    // is on the screen in both text modes.
    video.cells[24][39] = 219;
    // Steps of 3 taken modulo 4 run through 0, 3, 2, 1, so all four pixel values occur. Cells and
    // pixels are both filled whatever the mode, and the mode decides which of them is drawn.
    for (int x = 0; x < 320; x += 3) video.pixels[x % 200][x] = static_cast<uint8_t>(x % 4);
    const Decoded decoded = decode(picture_message(video));
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, 200);
    EXPECT_EQ(decoded.cursor_width, 0);
    EXPECT_EQ(decoded.dark.pixels, render_frame(video, false).pixels) << static_cast<int>(c.mode);
  }
}

TEST(PictureMessage, CursorIsThePixelsTheLitCursorChanges) {
  struct Case {
    const char* what;
    VideoMode mode;
    bool insert;
    int x, y, width, height;  // of the pixels lit
  };
  const Case cases[] = {
      {"the text underline", VideoMode::text80, false, 16, 14, 8, 2},
      {"the text insert shape", VideoMode::text80, true, 16, 12, 8, 4},
      {"a graphics cell inverted", VideoMode::graphics320, false, 16, 8, 8, 8},
      {"its lower half in insert mode", VideoMode::graphics640, true, 16, 12, 8, 4},
  };
  for (const Case& c : cases) {
    std::unique_ptr<MachineState> machine = machine_in(c.mode);
    VideoState& video = machine->video;
    video.cursor_shown = 1;
    video.cursor_insert = c.insert ? 1 : 0;
    video.cursor_row = 2;
    video.cursor_column = 3;
    const Decoded decoded = decode(picture_message(video));
    EXPECT_EQ(decoded.cursor_x, c.x) << c.what;
    EXPECT_EQ(decoded.cursor_y, c.y) << c.what;
    EXPECT_EQ(decoded.cursor_width, c.width) << c.what;
    EXPECT_EQ(decoded.cursor_height, c.height) << c.what;
    // The picture itself must come without the cursor even though the cursor is shown, and the
    // patch alone must turn it into the lit one.
    EXPECT_EQ(decoded.dark.pixels, render_frame(video, false).pixels) << c.what;
    EXPECT_EQ(decoded.lit.pixels, render_frame(video, true).pixels) << c.what;
  }
}

TEST(ToneMessage, GivesTheWholeToneAndHowLongAgoItStarted) {
  const int64_t start = 1'000'000'000;
  struct Case {
    const char* what;
    ToneKind kind;
    // Both times count from the tone's start: when it ends, and when the message is made.
    int64_t length_ns;
    int64_t late_ns;
    std::vector<std::pair<int, double>> parts;  // hz, ms
  };
  const double tick_ms = kClockTickNs / 1e6;
  // Being told 100 ms late leaves the beep's part at its full 220 ms; the delay goes into "late"
  // alone. A refusal cut short after half a tick keeps its second part with length 0, while
  // silence has no parts.
  const Case cases[] = {
      {"the beep", ToneKind::beep, kBeepNs, 0, {{800, 220.0}}},
      {"the beep told late", ToneKind::beep, kBeepNs, 100'000'000, {{800, 220.0}}},
      {"the refusal", ToneKind::refusal, 2 * kClockTickNs, 0, {{1000, tick_ms}, {500, tick_ms}}},
      {"a refusal cut short", ToneKind::refusal, kClockTickNs / 2, 0, {{1000, tick_ms / 2}, {500, 0.0}}},
      {"silence", ToneKind::silent, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SpeakerSnapshot speaker{7, c.kind, start, start + c.length_ns};
    const nlohmann::json message = nlohmann::json::parse(tone_message(speaker, start + c.late_ns));
    EXPECT_EQ(message["t"], "tone");
    EXPECT_NEAR(message["late"].get<double>(), c.late_ns / 1e6, 1e-6) << c.what;
    // Ends the test on a mismatch, because the loop below indexes both lists by the same count.
    ASSERT_EQ(message["parts"].size(), c.parts.size()) << c.what;
    for (size_t i = 0; i < c.parts.size(); ++i) {
      EXPECT_EQ(message["parts"][i][0], c.parts[i].first) << c.what;
      EXPECT_NEAR(message["parts"][i][1].get<double>(), c.parts[i].second, 1e-6) << c.what;
    }
  }
}

TEST(PlaceMessage, IsTheWindowsLayoutForTheTabsArea) {
  // The last area, 300 by 200, is narrower than the 640-pixel picture, so the two layouts must
  // also agree where the picture does not fit at its own size.
  for (auto [width, area_width, area_height] : {std::tuple{640, 1400, 1068}, std::tuple{320, 1400, 1068},
                                                std::tuple{640, 800, 600}, std::tuple{640, 300, 200}}) {
    const nlohmann::json place = nlohmann::json::parse(place_message(width, area_width, area_height));
    const PictureRect expected = fit_picture(width, 200, area_width, area_height);
    EXPECT_EQ(place["x"], expected.x);
    EXPECT_EQ(place["y"], expected.y);
    EXPECT_EQ(place["w"], expected.width);
    EXPECT_EQ(place["h"], expected.height);
  }
}

}  // namespace
}  // namespace pq
