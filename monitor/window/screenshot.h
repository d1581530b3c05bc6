#pragma once
// Screenshots of the machine's screen as a PNG file, shaped as the window shows it: the
// adapter's picture (640 x 200 or 320 x 200) scaled by whole steps to 4:3, 1280 x 1000 in
// every mode, so that any image viewer shows what the screen showed.

#include <string>

#include "monitor/window/native_frame.h"

namespace pq {

struct ScreenshotResult {
  bool saved = false;
  std::string path;   // where it was saved
  std::string error;  // why not
};

// Writes the frame to `path`, which must not exist yet: a screenshot never replaces a file.
ScreenshotResult write_png(const NativeFrame& frame, const std::string& path);

// Saves into `folder` under the first free name of PQSHOT01.PNG to PQSHOT99.PNG, names that the
// suite's own DOS disk can show.
ScreenshotResult save_screenshot(const NativeFrame& frame, const std::string& folder);

}  // namespace pq
