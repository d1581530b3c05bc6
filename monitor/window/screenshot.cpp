#include "monitor/window/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <cctype>
#include <vector>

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

// libpng reports its failures with longjmp, so nothing here may need a destructor.
bool encode_png(FILE* file, int width, int height, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Square pixels: the file is the window's picture as it stands, already 4:3.
  png_set_pHYs(png, info, 1, 1, PNG_RESOLUTION_UNKNOWN);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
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
  const bool encoded = encode_png(file, picture.width, picture.height, rows.data());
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
