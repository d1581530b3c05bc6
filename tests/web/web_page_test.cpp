// The web monitor in a real browser: headless Chromium opens the page the launcher serves,
// types into the real programs through real key events, and its canvas must show pixel for
// pixel what the headless monitor dumps for the same keys.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/support/require_setup.h"
#include "tests/web/chromium.h"
#include "tests/web/web_suite.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

constexpr int kBoundMs = 30'000;

// What the page's canvas shows, in the form canvas_form gives.
constexpr const char* kCanvasPixels = R"(
  (() => {
    const canvas = document.getElementById('picture');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let rgb = '';
    for (let i = 0; i < data.length; i += 4) rgb += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return canvas.width + 'x' + canvas.height + ':' + btoa(rgb);
  })())";

// A step of a session: keys typed, then the screen the headless monitor dumps as `dump`.
struct Step {
  std::string keys;  // ASCII, "\r" for Enter
  std::string dump;
};

std::string key_script_of(const std::vector<Step>& steps) {
  std::string script;
  for (const Step& step : steps) {
    for (char c : step.keys) script += c == '\r' ? std::string("<Enter>\n") : std::string(1, c);
    script += "\n<dump " + step.dump + ">\n";
  }
  return script;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class WebPage : public ::testing::Test {
 protected:
  void SetUp() override {
    PQ_REQUIRE_SETUP(find_chromium().has_value(), "no chromium on PATH (Debian's chromium package)");
    std::string pattern = (fs::temp_directory_path() / "pq-web-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    browser_ = std::make_unique<Chromium>(scratch_);
  }

  void TearDown() override {
    if (HasFailure() && suite_) std::cerr << "the launcher said:\n" << suite_->errors();
    tabs_.clear();
    browser_.reset();
    suite_.reset();
    if (!HasFailure()) fs::remove_all(scratch_);
    else std::cerr << "the test's files stay in " << scratch_ << "\n";
  }

  void start_suite(const std::vector<std::string>& arguments = {}) {
    drive_ = make_scratch_drive(scratch_ / "web");
    suite_ = std::make_unique<WebSuite>(drive_, arguments);
  }

  BrowserTab& open_tab() {
    tabs_.push_back(std::make_unique<BrowserTab>(*browser_, suite_->address()));
    return *tabs_.back();
  }

  // Waits, message by message, until `condition` (a script expression) holds in the page.
  bool wait_in_page(BrowserTab& tab, const std::string& condition) {
    return tab.evaluate(R"((async () => {
        const deadline = Date.now() + )" + std::to_string(kBoundMs) + R"(;
        for (;;) {
          const seen = window.pixelquilter ? window.pixelquilter.messages : 0;
          if (window.pixelquilter && ()" + condition + R"()) return true;
          const left = deadline - Date.now();
          if (left <= 0) return false;
          if (window.pixelquilter) await window.pixelquilter.waitForMessage(seen, left);
          else await new Promise((resolve) => addEventListener('load', resolve, { once: true }));
        }
      })())") == true;
  }

  bool shows(BrowserTab& tab, const NativeFrame& frame) {
    return wait_in_page(tab, std::string(kCanvasPixels) + " === '" + canvas_form(frame) + "'");
  }

  void save_screenshot(BrowserTab& tab, const std::string& name) {
    std::ofstream(scratch_ / (name + ".png"), std::ios::binary) << tab.screenshot();
  }

  // The headless monitor's dumps of the same steps, in a drive of their own.
  fs::path headless_dumps(const std::vector<Step>& steps) {
    const fs::path drive = make_scratch_drive(scratch_ / "headless");
    const fs::path dumps = scratch_ / "headless" / "dumps";
    std::string errors;
    EXPECT_EQ(run_headless(drive, key_script_of(steps), dumps, &errors), 0) << errors;
    return dumps;
  }

  fs::path scratch_;
  fs::path drive_;
  std::unique_ptr<Chromium> browser_;
  std::unique_ptr<WebSuite> suite_;
  std::vector<std::unique_ptr<BrowserTab>> tabs_;
};

TEST_F(WebPage, TypedSessionShowsWhatHeadlessDumps) {
  // The menu in 80-column text, the editor in the 320-pixel mode, the displayer's list in the
  // 640-pixel mode and its drawing in the 320-pixel mode.
  const std::vector<Step> steps = {
      {"", "menu"},
      {"3", "editor"},
      {"2333366662222", "drawn"},
      {"SCAT.PIC\r", "saved"},
      {"e", "menu_again"},
      {"1", "listing"},
      {"CAT\r", "asked"},
      {"1", "shown"},
  };
  const fs::path dumps = headless_dumps(steps);
  start_suite();
  BrowserTab& tab = open_tab();
  for (const Step& step : steps) {
    tab.type(step.keys);
    const bool same = shows(tab, frame_of_dump(dumps, step.dump));
    if (!same) save_screenshot(tab, step.dump);
    ASSERT_TRUE(same) << "the page does not show the dump " << step.dump;
  }
  EXPECT_EQ(read_file(drive_ / "CAT.PIC"), read_file(scratch_ / "headless" / "drive" / "CAT.PIC"));
  if (const char* look = std::getenv("PQ_WEB_LOOK")) {
    std::ofstream(fs::path(look) / "web_page.png", std::ios::binary) << tab.screenshot();
  }
}

}  // namespace
}  // namespace pq::test
