#include "monitor/window/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <cctype>
#include <vector>

#include "monitor/png_encoder.h"
#include "monitor/window/picture_layout.h"

namespace pq {
namespace {

constexpr int kMaxScreenshots = 99;

// The picture as the window shows it: every pixel of the frame a block of whole steps.
struct ScaledPicture {
  int width = 0;
  int height = 0;
  std::vector<png_byte> rgb;  // three bytes a pixel, row by row
};

ScaledPicture scaled_picture(const NativeFrame& frame) {
  const WholeSteps steps = screen_shape_steps(frame.width, frame.height);
  ScaledPicture picture{frame.width * steps.across, frame.height * steps.down, {}};
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  size_t i = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb pixel = frame.at(x / steps.across, y / steps.down);
      picture.rgb[i++] = static_cast<png_byte>(pixel >> 16);
      picture.rgb[i++] = static_cast<png_byte>(pixel >> 8);
      picture.rgb[i++] = static_cast<png_byte>(pixel);
    }
  }
  return picture;
}

std::string screenshot_name(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "PQSHOT%02d.PNG", number);
  return name;
}

// Whether the folder holds a file of this name in any letter case: the suite's DOS disk would
// see the two as one.
bool name_taken(const std::string& folder, const std::string& name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string existing = entry.path().filename().string();
    if (existing.size() == name.size() &&
        std::equal(existing.begin(), existing.end(), name.begin(),
                   [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; })) {
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// Creates the file only if no file of the name exists; `open_error` is errno when it could not.
ScreenshotResult write_new_png(const NativeFrame& frame, const std::string& path, int& open_error) {
  ScreenshotResult result;
  result.path = path;
  open_error = 0;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    open_error = errno;
    result.error = std::strerror(open_error);
    return result;
  }
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    result.error = std::strerror(errno);
    close(fd);
    unlink(path.c_str());
    return result;
  }
  ScaledPicture picture = scaled_picture(frame);
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    rows[static_cast<size_t>(y)] = &picture.rgb[static_cast<size_t>(y) * picture.width * 3];
  }
  // Square pixels: the file is the window's picture as it stands, already 4:3.
  const bool encoded =
      encode_png(file, picture.width, picture.height, PngPixels::rgb, rows.data(), PngAspect{1, 1});
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed) {
    result.error = encoded ? std::strerror(errno) : "the PNG could not be written";
    unlink(path.c_str());
    return result;
  }
  result.saved = true;
  return result;
}

}  // namespace

ScreenshotResult write_png(const NativeFrame& frame, const std::string& path) {
  int open_error = 0;
  return write_new_png(frame, path, open_error);
}

ScreenshotResult save_screenshot(const NativeFrame& frame, const std::string& folder) {
  const std::string in_folder = folder.empty() ? "." : folder;
  for (int number = 1; number <= kMaxScreenshots; ++number) {
    const std::string name = screenshot_name(number);
    if (name_taken(in_folder, name)) continue;
    int open_error = 0;
    ScreenshotResult result = write_new_png(frame, in_folder + "/" + name, open_error);
    // Another process may have taken the name meanwhile; then the next one.
    if (open_error != EEXIST) return result;
  }
  ScreenshotResult full;
  full.error = "PQSHOT01.PNG to PQSHOT99.PNG are all taken";
  return full;
}

}  // namespace pq
