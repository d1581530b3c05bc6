// What the suite costs while it waits for a key with its page open in a browser: the launcher
// with the web monitor and one headless Chromium tab on its page, and each suite program this
// build has as the first program. The browser is not counted, as the X server is not for the
// window.
//
//   idle CPU:  CPU time of the monitor and of the program together, as a share of one core
//              (target: under 0.1 %)
//   wake-ups:  how often the monitor's threads and the program wake, together, a second
//              (target: under 5)

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/child_process.h"
#include "bench/figure_table.h"
#include "bench/idle_measure.h"
#include "bench/process_cpu.h"
#include "bench/program_on_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace pq::bench;

constexpr const char* kFigures = "idle with a browser tab: CPU, wake-ups";

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The launcher serving the page, and a headless Chromium with the page open.
class SuiteInABrowser {
 public:
  SuiteInABrowser(const SuiteDrive& drive, const char* first_program) {
    const fs::path said = drive.folder() / (std::string(first_program) + ".said");
    launcher_ = start_child({"sh", "-c",
                             "exec " PQ_PIXELQUILTER_EXE " --monitor web --dir " + drive.folder().string() +
                                 " " + first_program + " 2> " + said.string()});
    std::string address;
    const auto give_up = Clock::now() + 10s;
    while (address.empty() && Clock::now() < give_up) {
      const std::string text = file_text(said);
      const size_t start = text.find("open http://");
      const size_t end = text.find(" in a browser", start);
      if (start != std::string::npos && end != std::string::npos) address = text.substr(start + 5, end - start - 5);
      else std::this_thread::sleep_for(10ms);
    }
    if (address.empty()) return;
    std::vector<std::string> browser = {
        "chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--user-data-dir=" + (drive.folder() / (std::string(first_program) + ".profile")).string(), address};
    if (geteuid() == 0) browser.insert(browser.begin() + 1, "--no-sandbox");
    browser_ = start_child(browser, {}, true);
    program_ = child_of(launcher_);
    std::this_thread::sleep_for(3s);  // the page loaded and drawn, the program waiting
  }
  ~SuiteInABrowser() {
    end_child(browser_);
    end_child(launcher_);
  }
  SuiteInABrowser(const SuiteInABrowser&) = delete;
  SuiteInABrowser& operator=(const SuiteInABrowser&) = delete;

  bool running() const { return program_ > 0 && browser_ > 0; }
  pid_t launcher() const { return launcher_; }
  pid_t program() const { return program_; }

 private:
  pid_t launcher_ = -1;
  pid_t browser_ = -1;
  pid_t program_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const SuiteDrive drive("web_idle_bench");
  return print_idle_of_each_program(
      "idle with a browser tab", "chromium (Debian package chromium) or the launcher started nothing",
      [&](const SuiteProgram& program) { return SuiteInABrowser(drive, program.dos_name); });
}
