#pragma once
// The window's own icon in the task bar: the suite's icon, the PNG the build draws for the
// desktop, read with libpng.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

namespace pq {

struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row by row, four bytes a pixel
};

// The PNG at `path` as RGBA pixels; none when it cannot be read.
std::optional<IconPixels> read_icon(const std::string& path);

// Gives `window` the icon at `path`. A missing or broken icon leaves SDL's own: the window
// works without it.
void set_window_icon(SDL_Window* window, const std::string& path);

}  // namespace pq
