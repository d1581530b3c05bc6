/*
 * Reads a PNG through libpng's simplified API into RGBA bytes and hands them to SDL as a window's
 * icon; a failure on the way ends quietly with the window unchanged.
 */
#include "monitor/window/window_icon.h"

#include <SDL.h>
#include <png.h>

#include <cstring>

namespace pq {

std::optional<IconPixels> read_icon(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // An icon is small; anything larger is no icon of ours.
  if (image.width == 0 || image.width > 1024 || image.height == 0 || image.height > 1024) {
    png_image_free(&image);
    return std::nullopt;
  }
  // Set between the two read calls: libpng converts to this format, and PNG_IMAGE_SIZE computes
  // the buffer from it.
  image.format = PNG_FORMAT_RGBA;
  IconPixels icon;
  icon.width = static_cast<int>(image.width);
  icon.height = static_cast<int>(image.height);
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return icon;
}

void set_window_icon(SDL_Window* window, const std::string& path) {
  if (path.empty()) return;
  std::optional<IconPixels> icon = read_icon(path);
  if (!icon) return;
  // The surface borrows the pixels of `icon` rather than copying them, so `icon` must outlive it.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon->rgba.data(), icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  // SDL has made its own copy of the icon by now.
  SDL_FreeSurface(surface);
}

}  // namespace pq
