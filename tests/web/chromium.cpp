/*
 * Starts a headless Chromium as a child process, exchanges NUL-ended JSON messages with it over
 * two pipes, and builds the tab actions on top of that. A tab action goes through Chromium::call,
 * which sends one numbered command and reads until the answer with that number arrives. Events met
 * on the way are queued in events_, where wait_for_event looks before it reads more. Both share
 * read_message and its buffer pending_ without a lock, so a browser and its tabs belong to one
 * thread at a time.
 */
#include "tests/web/chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace pq::test {
namespace {

// Every answer of the browser comes within this bound on any machine the tests run on.
// Every answer of the browser comes within this bound on any machine the tests run on; a page
// that waits for something waits 30 s at most, and answers after.
constexpr std::chrono::seconds kAnswerBound{60};

struct UsKey {
  char character;
  const char* code;
  int key_code;
  bool shift;
};

UsKey us_key(char c) {
  // The key code is the capital's ASCII value in either case: 'q' gives 16 + 65 = 81. A null code
  // leaves the key's name to BrowserTab::type.
  if (c >= 'a' && c <= 'z') return {c, nullptr, c - 'a' + 'A', false};
  if (c >= 'A' && c <= 'Z') return {c, nullptr, c, true};
  if (c >= '0' && c <= '9') return {c, nullptr, c, false};
  switch (c) {
    case '.': return {c, "Period", 190, false};
    case ' ': return {c, "Space", 32, false};
    case '*': return {c, "Digit8", 56, true};
    case '-': return {c, "Minus", 189, false};
    case '\r': return {c, "Enter", 13, false};
    default: throw std::runtime_error(std::string("no US key for ") + c);
  }
}

}  // namespace

std::optional<std::filesystem::path> find_chromium() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string folders = path;
  size_t start = 0;
  while (start <= folders.size()) {
    // The last folder has no colon after it, so npos is cut down to the length. With "/a:/b" the
    // rounds take 0 to 2 and 3 to 5, then start is 6 and the loop ends.
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / "chromium";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

Chromium::Chromium(const std::filesystem::path& scratch) {
  const std::optional<std::filesystem::path> chromium = find_chromium();
  if (!chromium) throw std::runtime_error("no chromium on PATH");
  int commands[2], answers[2];
  // Close-on-exec keeps the parent's ends out of the browser; if it held a copy of the command
  // pipe's write end, it would never see that pipe close.
  if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> arguments = {
      chromium->string(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--remote-debugging-pipe", "--window-size=1400,1100", "--hide-scrollbars",
      "--user-data-dir=" + (scratch / "chromium-profile").string(), "about:blank"};
  // Chromium's sandbox refuses to run as root; for anybody else it stays on.
  if (geteuid() == 0) arguments.insert(arguments.begin() + 1, "--no-sandbox");
  // A browser that died is told by a failed write, not by a signal that ends the test.
  signal(SIGPIPE, SIG_IGN);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Out of the way first: a pipe end may already stand on 3 or 4.
    const int commands_in = fcntl(commands[0], F_DUPFD_CLOEXEC, 10);
    const int answers_out = fcntl(answers[1], F_DUPFD_CLOEXEC, 10);
    // dup2 clears close-on-exec on the new descriptor, so 3 and 4 survive execv while the copies
    // from 10 up close.
    dup2(commands_in, 3);
    dup2(answers_out, 4);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and buffered output inherited from
    // the test; the parent notices through its closed pipes.
    _exit(127);
  }
  // Parent and child both set the group, so it exists whichever runs first and the destructor can
  // signal it by -pid_.
  setpgid(pid_, pid_);
  // While the parent held the child's ends, a dead browser would cause neither a failed write nor
  // an end of file on read.
  close(commands[0]);
  close(answers[1]);
  to_browser_ = commands[1];
  from_browser_ = answers[0];
}

Chromium::~Chromium() {
  if (to_browser_ >= 0) close(to_browser_);
  if (from_browser_ >= 0) close(from_browser_);
  if (pid_ > 0) {
    // The browser and every process it started (renderers, the GPU and network services).
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    // Reaps the child, which would otherwise stay a zombie until the test process ends.
    waitpid(pid_, nullptr, 0);
  }
}

nlohmann::json Chromium::call(const std::string& method, const nlohmann::json& params,
                              const std::string& session) {
  const int id = next_id_++;
  nlohmann::json message{{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) message["sessionId"] = session;
  std::string bytes = message.dump();
  bytes += '\0';
  // write may take fewer bytes than offered, so each round goes on from where the last one
  // stopped.
  for (size_t written = 0; written < bytes.size();) {
    const ssize_t n = write(to_browser_, bytes.data() + written, bytes.size() - written);
    if (n <= 0) throw std::runtime_error("the browser took no command");
    written += static_cast<size_t>(n);
  }
  // Set once for the whole wait, so a stream of events cannot keep pushing the bound back.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
  for (;;) {
    nlohmann::json answer = read_message(deadline);
    if (!answer.contains("id")) {
      events_.push_back(std::move(answer));
      continue;
    }
    // An answer to another number, such as one that arrives after its own call gave up, is
    // dropped.
    if (answer["id"] != id) continue;
    if (answer.contains("error")) throw std::runtime_error(method + ": " + answer["error"].dump());
    return answer["result"];
  }
}

void Chromium::wait_for_event(const std::string& method, const std::string& session) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerBound;
  for (;;) {
    for (auto event = events_.begin(); event != events_.end(); ++event) {
      // An event without a sessionId counts as the browser's own and matches an empty session.
      // Erasing the match lets one event satisfy one wait; the others stay queued in order.
      if ((*event)["method"] == method && event->value("sessionId", "") == session) {
        events_.erase(event);
        return;
      }
    }
    events_.push_back(read_message(deadline));
  }
}

nlohmann::json Chromium::read_message(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // One read may bring several messages or part of one. With "A", NUL, "B" buffered, A is
    // returned and B stays until its NUL arrives. Buffered messages are handed out before the
    // deadline is looked at.
    const size_t end = pending_.find('\0');
    if (end != std::string::npos) {
      nlohmann::json message = nlohmann::json::parse(pending_.substr(0, end));
      pending_.erase(0, end + 1);
      return message;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("the browser did not answer");
    pollfd wait{from_browser_, POLLIN, 0};
    // A timeout or an interrupting signal goes back to the top, where the deadline check decides
    // whether to throw.
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(from_browser_, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("the browser is gone");
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

BrowserTab::BrowserTab(Chromium& browser, const std::string& url) : browser_(browser) {
  // A window of its own, so that no tab is a hidden one whose timers the browser holds back.
  target_ = browser_.call("Target.createTarget", {{"url", "about:blank"}, {"newWindow", true}})["targetId"];
  session_ = browser_.call("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}})["sessionId"];
  // Page events are sent only once enabled, so this must come before the navigation whose load
  // event is awaited.
  browser_.call("Page.enable", {}, session_);
  browser_.call("Page.navigate", {{"url", url}}, session_);
  // The page's script runs before its load event: from then on it takes keys.
  browser_.wait_for_event("Page.loadEventFired", session_);
}

BrowserTab::~BrowserTab() {
  // An exception leaving a destructor would end the whole test program. The tab still uses
  // browser_ here, so the browser must outlive it.
  try {
    browser_.call("Target.closeTarget", {{"targetId", target_}});
  } catch (const std::exception&) {
    // The browser is gone already.
  }
}

nlohmann::json BrowserTab::evaluate(const std::string& expression) {
  nlohmann::json result = browser_.call(
      "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}},
      session_);
  // A script that throws still gets a normal answer, which call lets through, so the exception has
  // to be looked for here.
  if (result.contains("exceptionDetails")) {
    throw std::runtime_error(expression.substr(0, 80) + ": " + result["exceptionDetails"].dump());
  }
  // This is the protocol's inner result object, inside the one call has unwrapped. It has no value
  // for undefined, which becomes JSON null.
  return result["result"].value("value", nlohmann::json());
}

void BrowserTab::press(const std::string& key, const std::string& code, int key_code,
                       const std::string& text, int modifiers) {
  // keyDown with text also enters the character; rawKeyDown is for keys that type nothing.
  nlohmann::json down{{"type", text.empty() ? "rawKeyDown" : "keyDown"}, {"key", key}, {"code", code},
                      {"windowsVirtualKeyCode", key_code}, {"modifiers", modifiers}};
  if (!text.empty()) down["text"] = text;
  browser_.call("Input.dispatchKeyEvent", down, session_);
  browser_.call("Input.dispatchKeyEvent",
                {{"type", "keyUp"}, {"key", key}, {"code", code}, {"windowsVirtualKeyCode", key_code},
                 {"modifiers", modifiers}},
                session_);
}

void BrowserTab::type(const std::string& text) {
  for (char c : text) {
    const UsKey key = us_key(c);
    // 'q' becomes "KeyQ" from key code 81 and '7' becomes "Digit7", while '*' takes "Digit8" from
    // the table and is sent with Shift, modifier 8.
    std::string code = key.code ? key.code
                       : (c >= '0' && c <= '9') ? std::string("Digit") + c
                                                : std::string("Key") + static_cast<char>(key.key_code);
    const std::string name = c == '\r' ? "Enter" : std::string(1, c);
    press(name, code, key.key_code, std::string(1, c), key.shift ? 8 : 0);
  }
}

std::string BrowserTab::screenshot() {
  const nlohmann::json shot = browser_.call("Page.captureScreenshot", {{"format", "png"}}, session_);
  return decode_base64(shot["data"]);
}

std::string decode_base64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  int bits = 0, collected = 0;
  for (char c : text) {
    const int v = value(c);
    // Skips padding and line breaks, which carry no bits.
    if (v < 0) continue;
    bits = bits << 6 | v;
    collected += 6;
    if (collected >= 8) {
      collected -= 8;
      // Takes the top 8 of the collected bits; the mask drops those already written. "TWE=" has
      // values 19, 22 and 4: after two, 1238 >> 4 is 77, 'M'; after three, the next byte is 97,
      // 'a', and the 2 bits left over are dropped.
      out += static_cast<char>((bits >> collected) & 0xFF);
    }
  }
  return out;
}

}  // namespace pq::test
