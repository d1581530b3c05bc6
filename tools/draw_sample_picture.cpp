// Draws the picture that the converter turns into the sample MOON.PIC: a lit full moon with its
// seas and craters over a night sky with stars and a line of hills, in grey, shaped to fill the
// editor's whole canvas (133 x 200 blocks, each 1.2 times as tall as wide).
//
//   draw_sample_picture OUTPUT.png

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "monitor/png_encoder.h"

namespace {

// Four pixels across a block and 4.8 down: 133 x 200 blocks.
constexpr int kWidth = 532;
constexpr int kHeight = 960;

struct Crater {
  double x, y, radius, depth;  // centre and radius as shares of the moon's radius
};

constexpr Crater kCraters[] = {
    {-0.35, -0.30, 0.28, 0.35}, {0.25, -0.10, 0.35, 0.30}, {-0.10, 0.35, 0.22, 0.40},
    {0.45, 0.40, 0.15, 0.45},   {-0.55, 0.20, 0.12, 0.50}, {0.05, -0.55, 0.10, 0.55},
};

// A small hash, so the stars stand at the same places on every build.
uint32_t hash(uint32_t value) {
  value ^= value >> 16;
  value *= 0x7feb352dU;
  value ^= value >> 15;
  value *= 0x846ca68bU;
  value ^= value >> 16;
  return value;
}

double light_at(int px, int py) {
  // The moon in square measure: the picture is 4 pixels a block across and 4.8 down, so a
  // circle on the screen is a circle here.
  const double cx = kWidth * 0.5, cy = kHeight * 0.36, radius = kWidth * 0.36;
  const double x = (px - cx) / radius, y = (py - cy) / radius;
  const double hills = kHeight * (0.80 + 0.05 * std::sin(px * 0.012) + 0.03 * std::sin(px * 0.031 + 1));
  // The hills black, their crest caught by the moonlight.
  if (py > hills) return py - hills < 10 ? 0.45 : 0.0;
  const double r2 = x * x + y * y;
  if (r2 < 1) {
    const double z = std::sqrt(1 - r2);
    // Lit from the upper left and a little from the front.
    double light = std::max(0.0, -0.30 * x - 0.25 * y + 0.92 * z);
    for (const Crater& c : kCraters) {
      const double d = std::hypot(x - c.x, y - c.y) / c.radius;
      if (d < 1) light *= 1 - c.depth * (1 - d * d);
      if (d >= 1 && d < 1.15) light = std::min(1.0, light * 1.25);  // the bright rim
    }
    return 0.06 + 0.94 * light * light;
  }
  // The sky black but for a faint glow round the moon, and stars of one block each.
  const double glow = 0.12 * std::exp(-(std::sqrt(r2) - 1) * 8);
  const uint32_t cell = hash(static_cast<uint32_t>(px / 4) * 7919u + static_cast<uint32_t>(py * 10 / 48));
  if (cell % 61 == 0) return 1.0;
  return glow;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_sample_picture OUTPUT.png\n");
    return 2;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  std::vector<const uint8_t*> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Light as the sRGB value that shows it.
      const double light = std::clamp(light_at(x, y), 0.0, 1.0);
      const double encoded = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
      pixels[static_cast<size_t>(y) * kWidth + x] = static_cast<uint8_t>(std::lround(encoded * 255));
    }
    rows[static_cast<size_t>(y)] = &pixels[static_cast<size_t>(y) * kWidth];
  }
  FILE* file = std::fopen(argv[1], "wb");
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = pq::encode_png(file, kWidth, kHeight, pq::PngPixels::grey, rows.data());
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "draw_sample_picture: %s could not be written\n", argv[1]);
    return 1;
  }
  return 0;
}
