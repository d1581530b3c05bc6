#pragma once
// Screenshots of the machine's screen: the adapter's own picture (640 x 200 or 320 x 200) as a
// PNG file. The file says how tall its pixels are (PNG's pixel aspect), so a viewer that heeds
// it shows the picture at 4:3 as the monitor did.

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
