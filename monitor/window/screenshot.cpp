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
#include <numeric>
#include <vector>

#include "monitor/png_encoder.h"

namespace pq {
namespace {

constexpr int kMaxScreenshots = 99;

std::vector<png_byte> rgb_rows(const NativeFrame& frame) {
  std::vector<png_byte> bytes(static_cast<size_t>(frame.width) * frame.height * 3);
  size_t i = 0;
  for (Rgb pixel : frame.pixels) {
    bytes[i++] = static_cast<png_byte>(pixel >> 16);
    bytes[i++] = static_cast<png_byte>(pixel >> 8);
    bytes[i++] = static_cast<png_byte>(pixel);
  }
  return bytes;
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
  std::vector<png_byte> bytes = rgb_rows(frame);
  std::vector<png_bytep> rows(static_cast<size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    rows[static_cast<size_t>(y)] = &bytes[static_cast<size_t>(y) * frame.width * 3];
  }
  // A 4:3 screen of width x height pixels has pixels (4 / width) wide and (3 / height) tall;
  // PNG gives the aspect as pixels per unit, across and down.
  const int across = 3 * frame.width, down = 4 * frame.height, common = std::gcd(across, down);
  const PngAspect aspect{static_cast<uint32_t>(across / common), static_cast<uint32_t>(down / common)};
  const bool encoded =
      encode_png(file, frame.width, frame.height, PngPixels::rgb, rows.data(), aspect);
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
