#pragma once
// Headless Chromium driven through its DevTools protocol over a pipe (--remote-debugging-pipe:
// JSON messages ended by a NUL byte on descriptors 3 and 4), for the web monitor's tests: open
// a tab, type real key events into it, run script in it, take its screenshot.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pq::test {

// The chromium on PATH; none when there is none.
std::optional<std::filesystem::path> find_chromium();

class Chromium {
 public:
  // Starts the browser with a new empty profile in `scratch`. Throws std::runtime_error.
  explicit Chromium(const std::filesystem::path& scratch);
  ~Chromium();
  Chromium(const Chromium&) = delete;
  Chromium& operator=(const Chromium&) = delete;

  // A command of the protocol; `session` empty for the browser's own. Throws on an error
  // answer or when no answer comes within the bound.
  nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
                      const std::string& session = {});
  // Waits for an event of the protocol (one that came during a call counts).
  void wait_for_event(const std::string& method, const std::string& session);

 private:
  nlohmann::json read_message(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  int next_id_ = 1;
  std::string pending_;
  std::vector<nlohmann::json> events_;
};

// One tab, attached to.
class BrowserTab {
 public:
  BrowserTab(Chromium& browser, const std::string& url);
  ~BrowserTab();

  // The value of a script expression; a promise is awaited.
  nlohmann::json evaluate(const std::string& expression);
  // A key pressed and let go as a real keyboard event: `key` and `code` as KeyboardEvent has
  // them, `text` what it types (empty for none), `modifiers` the protocol's bits (Alt 1, Ctrl
  // 2, Meta 4, Shift 8).
  void press(const std::string& key, const std::string& code, int key_code, const std::string& text,
             int modifiers = 0);
  // Types ASCII text as the US keyboard's keys ("\r" is Enter).
  void type(const std::string& text);
  // The page as PNG bytes.
  std::string screenshot();

 private:
  Chromium& browser_;
  std::string target_;
  std::string session_;
};

std::string decode_base64(const std::string& text);

}  // namespace pq::test
