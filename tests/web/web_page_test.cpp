// The web monitor in a real browser: headless Chromium opens the page the launcher serves,
// types into the real programs through real key events, and its canvas must show pixel for
// pixel what the headless monitor dumps for the same keys.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/support/process_run.h"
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
    if (HasFailure() && suite_) {
      suite_->stop();
      std::cerr << "the launcher said:\n" << suite_->errors();
    }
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

  // Ends the launcher as a person does with Ctrl+C.
  void kill_suite_and_wait() {
    suite_->stop();
    EXPECT_EQ(suite_->wait(), 128 + SIGINT);
  }

  BrowserTab& open_tab() {
    tabs_.push_back(std::make_unique<BrowserTab>(*browser_, suite_->address()));
    EXPECT_TRUE(wait_in_page(*tabs_.back(), "window.pixelquilter.open"));
    return *tabs_.back();
  }

  // Waits, change by change of the page (a message, the cursor's blink), until `condition` (a
  // script expression) holds in the page.
  bool wait_in_page(BrowserTab& tab, const std::string& condition) {
    return tab.evaluate(R"((async () => {
        const deadline = Date.now() + )" + std::to_string(kBoundMs) + R"(;
        for (;;) {
          const seen = window.pixelquilter ? window.pixelquilter.changes : 0;
          if (window.pixelquilter && ()" + condition + R"()) return true;
          const left = deadline - Date.now();
          if (left <= 0) return false;
          if (window.pixelquilter) await window.pixelquilter.waitForChange(seen, left);
          else await new Promise((resolve) => addEventListener('load', resolve, { once: true }));
        }
      })())") == true;
  }

  bool shows(BrowserTab& tab, const NativeFrame& frame) {
    return wait_in_page(tab, std::string(kCanvasPixels) + " === '" + canvas_form(frame) + "'");
  }

  // PQ_WEB_LOOK=DIR keeps the page as it looked at this point, for a person to see.
  static void look(BrowserTab& tab, const std::string& name) {
    if (const char* folder = std::getenv("PQ_WEB_LOOK")) {
      std::ofstream(fs::path(folder) / (name + ".png"), std::ios::binary) << tab.screenshot();
    }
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
  // The menu and the displayer's list in 80-column text, the editor and the displayer's drawing
  // in the 320-pixel mode, the displayer's list after a drawing in the 640-pixel mode.
  const std::vector<Step> steps = {
      {"", "menu"},
      {"3", "editor"},
      {"2333366662222", "drawn"},
      {"SCAT", "naming"},
      {".PIC\r", "saved"},
      {"e", "menu_again"},
      {"1", "listing"},
      {"CAT\r", "asked"},
      {"1", "shown"},
      {" ", "again"},
  };
  const fs::path dumps = headless_dumps(steps);
  start_suite();
  BrowserTab& tab = open_tab();
  for (const Step& step : steps) {
    tab.type(step.keys);
    const bool same = shows(tab, frame_of_dump(dumps, step.dump));
    if (!same) save_screenshot(tab, step.dump);
    ASSERT_TRUE(same) << "the page does not show the dump " << step.dump;
    look(tab, step.dump);
  }
  EXPECT_EQ(read_file(drive_ / "CAT.PIC"), read_file(scratch_ / "headless" / "drive" / "CAT.PIC"));
}

TEST_F(WebPage, LineInputsCursorBlinksOnThePicture) {
  // The editor asks for a file name: its cursor is the cell inverted, on and off.
  const fs::path dumps = headless_dumps({{"3S", "naming"}});
  NativeFrame dark = frame_of_dump(dumps, "naming");
  const std::string info = read_file(dumps / "naming.info");
  const size_t at = info.find("cursor=");
  ASSERT_NE(at, std::string::npos) << info;
  const int row = std::stoi(info.substr(at + 7));
  const int column = std::stoi(info.substr(info.find(',', at) + 1));
  NativeFrame lit = dark;
  for (int y = (row - 1) * 8; y < row * 8; ++y) {
    for (int x = (column - 1) * 8; x < column * 8; ++x) {
      Rgb& pixel = lit.pixels[static_cast<size_t>(y) * lit.width + x];
      pixel = pixel == kBlack ? kWhite : kBlack;
    }
  }
  start_suite();
  BrowserTab& tab = open_tab();
  tab.type("3S");
  EXPECT_TRUE(shows(tab, lit));
  EXPECT_TRUE(shows(tab, dark));
  EXPECT_TRUE(shows(tab, lit));
}

TEST_F(WebPage, APasteIsTypedWholeAndInOrder) {
  // Twice as many keys as the PC's ring holds, all at once: none is lost.
  const std::string moves = "222222222233333333336666666666444";
  const fs::path dumps = headless_dumps({{"3", "editor"}, {moves, "drawn"}});
  start_suite();
  BrowserTab& tab = open_tab();
  tab.type("3");
  ASSERT_TRUE(shows(tab, frame_of_dump(dumps, "editor")));
  tab.evaluate(R"((() => {
      const data = new DataTransfer();
      data.setData('text/plain', ')" + moves + R"(');
      document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data }));
    })())");
  EXPECT_TRUE(shows(tab, frame_of_dump(dumps, "drawn")));
}

TEST_F(WebPage, RefusesRequestsWithoutTheTokenFromAnotherOriginOrForAnotherPath) {
  start_suite();
  const std::string host = suite_->host();
  const std::string token = suite_->token();
  const std::string upgrade =
      "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"the page", "GET /?token=" + token + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 200},
      {"the page without the token", "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 403},
      {"the page with a wrong token", "GET /?token=" + std::string(token.size(), '0') + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 403},
      {"another path", "GET /favicon.ico?token=" + token + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 404},
      {"a file's path", "GET /etc/passwd?token=" + token + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n", 404},
      {"a rebound name", "GET /?token=" + token + " HTTP/1.1\r\nHost: evil.example\r\n\r\n", 403},
      {"the socket", "GET /socket?token=" + token + " HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host + "\r\n" + upgrade + "\r\n", 101},
      {"the socket without the token", "GET /socket HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host + "\r\n" + upgrade + "\r\n", 403},
      {"the socket from another site", "GET /socket?token=" + token + " HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://evil.example\r\n" + upgrade + "\r\n", 403},
      {"the socket from no page", "GET /socket?token=" + token + " HTTP/1.1\r\nHost: " + host + "\r\n" + upgrade + "\r\n", 403},
      {"the socket from a file", "GET /socket?token=" + token + " HTTP/1.1\r\nHost: " + host + "\r\nOrigin: null\r\n" + upgrade + "\r\n", 403},
      {"a post", "POST /?token=" + token + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n", 405},
      {"headers beyond reason", "GET /?token=" + token + " HTTP/1.1\r\nHost: " + host + "\r\nX: " + std::string(20000, 'x') + "\r\n\r\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(http_status(host, c.request), c.status) << c.what;
  // The token is said once, in the address, and nowhere else.
  kill_suite_and_wait();
  const std::string said = suite_->errors();
  EXPECT_EQ(said.find(token), said.rfind(token)) << said;
}

TEST_F(WebPage, ProgramsEndingLeaveTheLastScreenAndSaySo) {
  const fs::path dumps = headless_dumps({{"", "menu"}, {"4", "gone"}});
  start_suite();
  BrowserTab& tab = open_tab();
  ASSERT_TRUE(shows(tab, frame_of_dump(dumps, "menu")));
  tab.type("4");
  ASSERT_TRUE(wait_in_page(tab, "window.pixelquilter.ended === 0"));
  EXPECT_EQ(suite_->wait(), 0);
  // The launcher is gone, and the page still shows the programs' last screen.
  EXPECT_TRUE(shows(tab, frame_of_dump(dumps, "final")));
  const std::string words = tab.evaluate("document.getElementById('status').textContent");
  EXPECT_NE(words.find("ended"), std::string::npos) << words;
  look(tab, "ended");
}

TEST_F(WebPage, NewestTabHasTheKeyboardUntilAnotherTakesIt) {
  const fs::path dumps = headless_dumps({{"", "menu"}, {"1", "listing"}});
  start_suite();
  BrowserTab& first = open_tab();
  ASSERT_TRUE(wait_in_page(first, "window.pixelquilter.keyboard === true"));
  BrowserTab& second = open_tab();
  ASSERT_TRUE(wait_in_page(second, "window.pixelquilter.keyboard === true"));
  ASSERT_TRUE(wait_in_page(first, "window.pixelquilter.keyboard === false"));
  EXPECT_EQ(first.evaluate("document.getElementById('take').hidden"), false);
  look(first, "watching");
  // A key in the watching tab goes nowhere; the take after it comes through the same socket,
  // so once the tab has the keyboard the key before it has been refused.
  first.type("3");
  first.evaluate("document.getElementById('take').click()");
  ASSERT_TRUE(wait_in_page(first, "window.pixelquilter.keyboard === true"));
  ASSERT_TRUE(wait_in_page(second, "window.pixelquilter.keyboard === false"));
  first.type("1");
  EXPECT_TRUE(shows(first, frame_of_dump(dumps, "listing")));
  EXPECT_TRUE(shows(second, frame_of_dump(dumps, "listing")));
  // The tab with the keyboard closed: the one left has it.
  tabs_.erase(tabs_.begin());
  EXPECT_TRUE(wait_in_page(second, "window.pixelquilter.keyboard === true"));
}

TEST_F(WebPage, BeepIsToldAtItsPitchAndLength) {
  start_suite();
  // The displayer asks for a name only when it lists a poster.
  std::ofstream(drive_ / "A.PIC") << "*\r\n";
  BrowserTab& tab = open_tab();
  // The displayer beeps for Backspace on an empty name.
  tab.type("1");
  ASSERT_TRUE(wait_in_page(tab, "window.pixelquilter.pictures > 1"));
  tab.press("Backspace", "Backspace", 8, "");
  const bool beeped = wait_in_page(tab, "window.pixelquilter.tones.some((parts) => parts.length > 0)");
  if (!beeped) save_screenshot(tab, "no-beep");
  ASSERT_TRUE(beeped) << tab.evaluate("JSON.stringify(window.pixelquilter.tones)");
  EXPECT_EQ(tab.evaluate("JSON.stringify(window.pixelquilter.tones.find((parts) => parts.length > 0))"),
            "[[800,220]]");
}

TEST_F(WebPage, ScreenshotIsSavedDownloadedAndRecorded) {
  const fs::path dumps = headless_dumps({{"3", "editor"}});
  const fs::path record = scratch_ / "record.txt";
  start_suite({"--record", record.string()});
  BrowserTab& tab = open_tab();
  ASSERT_TRUE(wait_in_page(tab, "window.pixelquilter.pictures > 0"));
  tab.press("F12", "F12", 123, "");
  ASSERT_TRUE(wait_in_page(tab, "window.pixelquilter.screenshots.length === 1"));
  EXPECT_EQ(tab.evaluate("window.pixelquilter.screenshots[0].name"), "PQSHOT01.PNG");
  const fs::path saved = drive_ / "PQSHOT01.PNG";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(tab.evaluate("window.pixelquilter.screenshots[0].bytes"), fs::file_size(saved));
  // The PNG the window writes: 1280 x 1000.
  const std::string png = read_file(saved);
  ASSERT_GE(png.size(), 24u);
  const auto be32 = [&](size_t at) {
    return static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
           static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 1280);
  EXPECT_EQ(be32(20), 1000);
  tab.type("3");
  ASSERT_TRUE(shows(tab, frame_of_dump(dumps, "editor")));
  kill_suite_and_wait();
  const std::string keys = read_file(record);
  EXPECT_NE(keys.find("<dump PQSHOT01>"), std::string::npos) << keys;
  EXPECT_LT(keys.find("<dump PQSHOT01>"), keys.find('3')) << keys;
}

TEST_F(WebPage, DemonstrationPlaysThenThePersonsKeysAreTaken) {
  const std::vector<Step> steps = {{"3", "editor"}, {"66", "moved"}};
  const fs::path dumps = headless_dumps(steps);
  const fs::path script = scratch_ / "demonstration.txt";
  std::ofstream(script) << "3";
  start_suite({"--keys", script.string()});
  BrowserTab& tab = open_tab();
  ASSERT_TRUE(shows(tab, frame_of_dump(dumps, "editor")));
  ASSERT_TRUE(wait_in_page(tab, "window.pixelquilter.demonstration === false"));
  tab.type("66");
  EXPECT_TRUE(shows(tab, frame_of_dump(dumps, "moved")));
}

TEST_F(WebPage, CtrlBreakIsCtrlPauseOrThePagesButton) {
  // Ctrl+Break while the poster's name is typed ends the menu with *Break*.
  std::string errors;
  const fs::path drive = make_scratch_drive(scratch_ / "headless");
  const fs::path dumps = scratch_ / "headless" / "dumps";
  const fs::path script = scratch_ / "headless" / "keys.txt";
  std::ofstream(script) << "2CAT<dump typed><Break>";
  ProcessSpec spec;
  spec.arguments = {PQ_LAUNCHER, "--monitor", "headless", "--dir", drive.string(), "--keys", script.string(),
                    "--dump", dumps.string()};
  spec.folder = scratch_;
  spec.environment = environment_without_display();
  const ProcessResult headless = run_process(spec);
  ASSERT_EQ(headless.status, 1) << headless.errors;
  const NativeFrame typed = frame_of_dump(dumps, "typed");
  const NativeFrame broken = frame_of_dump(dumps, "final");

  struct Way {
    const char* what;
    std::function<void(BrowserTab&)> press_break;
  };
  const Way ways[] = {
      {"Ctrl+Pause", [](BrowserTab& tab) { tab.press("Cancel", "Pause", 19, "", 2); }},
      {"the page's button", [](BrowserTab& tab) { tab.evaluate("document.getElementById('break').click()"); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    start_suite();
    BrowserTab& tab = open_tab();
    tab.type("2CAT");
    // The break is a flag beside the key buffer: it would overtake keys still waiting there.
    ASSERT_TRUE(shows(tab, typed));
    way.press_break(tab);
    ASSERT_TRUE(wait_in_page(tab, "window.pixelquilter.ended === 1"));
    EXPECT_TRUE(shows(tab, broken));
    EXPECT_EQ(suite_->wait(), 1);
    tabs_.clear();
    fs::remove_all(scratch_ / "web");
  }
}

TEST_F(WebPage, F11SwitchesFullScreenOnAndOff) {
  start_suite();
  BrowserTab& tab = open_tab();
  tab.press("F11", "F11", 122, "");
  ASSERT_TRUE(wait_in_page(tab, "document.fullscreenElement !== null"));
  tab.press("F11", "F11", 122, "");
  EXPECT_TRUE(wait_in_page(tab, "document.fullscreenElement === null"));
}

}  // namespace
}  // namespace pq::test
