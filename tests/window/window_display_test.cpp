// The window on a real X server (Xvfb): it opens, keys typed into it as real X key events
// (xdotool) reach the program, and what it shows, scaled back to the adapter's resolution, is
// the machine's own picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/keyboard_buffer.h"
#include "console/video_memory.h"
#include "machine/machine.h"
#include "monitor/session/session_keys.h"
#include "monitor/window/blink_schedule.h"
#include "monitor/window/server_blink.h"
#include "monitor/window/native_frame.h"
#include "monitor/window/picture_layout.h"
#include "monitor/window/picture_scaler.h"
#include "monitor/window/window_icon.h"
#include "tests/support/require_setup.h"
#include "tests/support/save_hold.h"
#include "tests/support/temp_folder.h"
#include "tests/window/png_reader.h"
#include "tests/window/x_window.h"

extern char** environ;

namespace pq {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::optional<fs::path> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    fs::path candidate = fs::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// The descriptor number of the machine in a process's environment; -1 when there is none.
int machine_fd_of(pid_t process) {
  std::ifstream environment("/proc/" + std::to_string(process) + "/environ");
  for (std::string variable; std::getline(environment, variable, '\0');) {
    if (variable.starts_with("PIXELQUILTER_MACHINE_FD=")) return std::stoi(variable.substr(variable.find('=') + 1));
  }
  return -1;
}

// The launcher's program chain: its child with a machine in its environment; 0 while there is
// none.
pid_t chain_of(pid_t launcher) {
  std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) + "/children");
  for (pid_t child = 0; children >> child;) {
    if (machine_fd_of(child) >= 0) return child;
  }
  return 0;
}

bool wait_until(const std::function<bool()>& done, milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

// A child process with its standard output in a pipe.
struct Child {
  pid_t pid = -1;
  int output = -1;
};

// `quiet`: the child's error output is dropped (xdotool's complaints about windows that come
// and go while it searches). `errors`: a file that takes the child's error output instead.
Child spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment,
            bool quiet = false, const fs::path& errors = {}) {
  std::vector<std::string> environment(extra_environment);
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  std::vector<char*> argv, envp;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  const int null_fd = quiet            ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                      : !errors.empty() ? open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                                        : -1;
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    // The child dies with the test: a test that ends early must leave no X server, launcher or
    // program behind, which would hold CTest's output pipe open and stall the whole run.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(pipe_fds[1], STDOUT_FILENO);
    if (null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (null_fd >= 0) close(null_fd);
  close(pipe_fds[1]);
  child.output = pipe_fds[0];
  return child;
}

// Reads a line from a child's output, waiting at most `timeout`.
std::optional<std::string> read_line(int fd, milliseconds timeout) {
  std::string line;
  auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char c;
    if (read(fd, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
}

std::optional<int> exit_status_within(pid_t pid, milliseconds timeout) {
  std::optional<int> status;
  wait_until(
      [&] {
        int wait_status = 0;
        if (waitpid(pid, &wait_status, WNOHANG) != pid) return false;
        status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
        return true;
      },
      timeout);
  return status;
}

void end_process(pid_t pid) {
  if (pid <= 0) return;
  if (kill(pid, SIGTERM) == 0) waitpid(pid, nullptr, 0);
}

// An X server of the test's own, and the tools that type into its windows and read them.
class XServerTest : public testing::Test {
 protected:
  void SetUp() override {
    auto xvfb = find_on_path("Xvfb");
    auto xdotool = find_on_path("xdotool");
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): no X server to test the window on";
    if (!xdotool) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool): no way to type into the window";
    xdotool_ = xdotool->string();
    start_x_server(xvfb->string());
    ASSERT_FALSE(display_name_.empty()) << "Xvfb did not start";
    x_ = std::make_unique<XConnection>(display_name_);
    ASSERT_TRUE(x_->connected()) << "cannot connect to Xvfb at " << display_name_;
    drive_ = fs::temp_directory_path() / ("pq_window_drive_" + std::to_string(getpid()));
    fs::create_directories(drive_);
  }

  void TearDown() override {
    x_.reset();
    end_process(x_server_pid_);
    if (!drive_.empty()) fs::remove_all(drive_);
    for (const fs::path& errors : error_files_) {
      if (HasFailure()) {
        std::fprintf(stderr, "--- standard error of %s ---\n%s--- end ---\n", errors.filename().c_str(),
                     test::read_host_file(errors).c_str());
      }
      fs::remove(errors);
    }
  }

  // A launcher or harness whose standard error is kept, and shown if the test fails.
  Child spawn_kept(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment) {
    const fs::path errors = fs::temp_directory_path() / ("pq_window_errors_" + std::to_string(getpid()) + "_" +
                                                         std::to_string(error_files_.size()));
    error_files_.push_back(errors);
    return spawn(arguments, extra_environment, false, errors);
  }

  // The environment a window monitor runs in here. SDL's software renderer, as on a machine
  // without a GPU: Mesa's software OpenGL, which SDL would take otherwise, leaves allocations
  // behind when it is unloaded at the end, where LeakSanitizer can no longer tell whose they are.
  std::vector<std::string> window_environment() const {
    return {"DISPLAY=" + display_name_, "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software",
            "SDL_FRAMEBUFFER_ACCELERATION=0", "LSAN_OPTIONS=suppressions=" PQ_LSAN_SUPPRESSIONS};
  }

  ::testing::AssertionResult window_appears() {
    if (wait_until([&] { return !(window_ = find_window()).empty(); }, milliseconds(10000))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no window named Pixelquilter appeared";
  }

  // Whether the window shows `expected`, scaled back; `alternative` is the same picture in the
  // other phase of the cursor's blink.
  bool shows_picture(const NativeFrame& expected, const NativeFrame& alternative) {
    std::optional<NativeFrame> shown = scaled_back(x_->capture(x_window()), expected.width);
    return shown && (shown->pixels == expected.pixels || shown->pixels == alternative.pixels);
  }

  std::string xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{xdotool_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Child child = spawn(command, {"DISPLAY=" + display_name_}, true);
    std::string output;
    char buffer[256];
    ssize_t got;
    while ((got = read(child.output, buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(got));
    close(child.output);
    waitpid(child.pid, nullptr, 0);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
  }

  std::string find_window() {
    std::string found = xdotool({"search", "--name", "^Pixelquilter"});
    return found.substr(0, found.find('\n'));
  }

  void type(const std::string& keys) {
    xdotool({"windowfocus", "--sync", window_});
    xdotool({"key", "--clearmodifiers", keys});
  }

  unsigned long x_window() const { return std::stoul(window_); }

  // The window's picture scaled back to the adapter's resolution: the colour at the middle of
  // the block of screen pixels that each of the picture's pixels covers. Outside the picture
  // the window must be black.
  static std::optional<NativeFrame> scaled_back(const WindowPicture& shot, int native_width) {
    if (shot.width == 0) return std::nullopt;
    PictureRect place = fit_picture(native_width, kNativeHeight, shot.width, shot.height);
    if (place.width % native_width != 0 || place.height % kNativeHeight != 0) {
      ADD_FAILURE() << "the window " << shot.width << "x" << shot.height
                    << " does not scale by whole steps, which this test expects";
      return std::nullopt;
    }
    const int across = place.width / native_width, down = place.height / kNativeHeight;
    NativeFrame frame{native_width, kNativeHeight, {}};
    for (int y = 0; y < kNativeHeight; ++y) {
      for (int x = 0; x < native_width; ++x) {
        frame.pixels.push_back(shot.at(place.x + x * across + across / 2, place.y + y * down + down / 2));
      }
    }
    for (auto [x, y] : {std::pair{0, 0}, {shot.width - 1, shot.height - 1}}) {
      bool inside = x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
      if (!inside && shot.at(x, y) != kBlack) return std::nullopt;
    }
    return frame;
  }

  std::string title() { return xdotool({"getwindowname", window_}); }

  // The window as it shows `frame`: the picture where fit_picture puts it, black around it.
  static std::vector<uint32_t> window_showing(const NativeFrame& frame, int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, kBlack);
    const PictureRect place = fit_picture(frame.width, frame.height, width, height);
    PictureScaler(frame.width, frame.height, place).paint(frame, place, pixels.data(), width);
    return pixels;
  }

  // Whether a process has loaded a library (the server's blink loads xcb's Present).
  static bool has_loaded(pid_t process, const std::string& library) {
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    for (std::string line; std::getline(maps, line);) {
      if (line.find("/" + library) != std::string::npos) return true;
    }
    return false;
  }

  void start_x_server(const std::string& xvfb) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
    // Xvfb picks a free display itself and writes its number to the descriptor once it
    // accepts clients. The screen leaves room for the window's starting size, 1280 x 1000.
    Child server = spawn({xvfb, "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
                          "1400x1100x24", "-nolisten", "tcp"},
                         {});
    close(pipe_fds[1]);
    close(server.output);
    x_server_pid_ = server.pid;
    auto number = read_line(pipe_fds[0], milliseconds(10000));
    close(pipe_fds[0]);
    if (number && !number->empty()) display_name_ = ":" + *number;
  }

  std::string xdotool_;
  pid_t x_server_pid_ = -1;
  std::string display_name_;
  std::unique_ptr<XConnection> x_;
  fs::path drive_;
  std::string window_;
  std::vector<fs::path> error_files_;
};

// SDL wakes its event wait by an event sent from a second connection, which the server may take
// after the window's own connection destroyed the window; the BadWindow that follows is passed
// over, while any other error still reaches Xlib's handler.
TEST_F(XServerTest, AnEventSentToAGoneWindowIsNoFaultButOtherErrorsStillAre) {
  EXPECT_EQ(status_after_a_request_to_a_gone_window(display_name_, GoneWindowRequest::send_event), 0);
  EXPECT_EQ(status_after_a_request_to_a_gone_window(display_name_, GoneWindowRequest::map), 1);
}

// The window monitor over a tiny program, on a machine the test shares.
class WindowDisplayTest : public XServerTest {
 protected:
  void SetUp() override {
    XServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    create_machine();
    start_harness();
  }

  void TearDown() override {
    end_process(harness_pid_);
    if (program_pid_ > 0) kill(program_pid_, SIGKILL);
    if (harness_output_ >= 0) close(harness_output_);
    if (machine_ != nullptr) munmap(machine_, sizeof(MachineState));
    if (machine_fd_ >= 0) close(machine_fd_);
    XServerTest::TearDown();
  }

  void create_machine() {
    machine_fd_ = memfd_create("pq-test-machine", 0);  // inherited by the harness
    ASSERT_GE(machine_fd_, 0);
    ASSERT_EQ(ftruncate(machine_fd_, sizeof(MachineState)), 0);
    void* memory = mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, machine_fd_, 0);
    ASSERT_NE(memory, MAP_FAILED);
    machine_ = static_cast<MachineState*>(memory);
    power_on(*machine_);
  }

  void start_harness() {
    Child harness = spawn_kept({PQ_WINDOW_HARNESS, std::to_string(machine_fd_), drive_.string()},
                          window_environment());
    ASSERT_GT(harness.pid, 0);
    harness_pid_ = harness.pid;
    harness_output_ = harness.output;
    auto line = read_line(harness_output_, milliseconds(10000));
    ASSERT_TRUE(line && line->rfind("chain ", 0) == 0) << "the harness did not start its program";
    program_pid_ = std::stoi(line->substr(6));
    ASSERT_TRUE(window_appears());
    ASSERT_TRUE(wait_until([&] { return row(2).find("window test") != std::string::npos; }, milliseconds(5000)));
  }

  std::string row(int number) const {
    return std::string(reinterpret_cast<const char*>(machine_->video.cells[number - 1]), kMaxTextColumns);
  }

  // Whether the window shows the machine's picture, in either phase of the cursor's blink.
  bool shows_machine_picture() {
    return shows_picture(render_frame(machine_->video, true), render_frame(machine_->video, false));
  }

  ::testing::AssertionResult window_shows_machine() {
    if (wait_until([&] { return shows_machine_picture(); }, milliseconds(3000))) {
      return ::testing::AssertionSuccess();
    }
    WindowPicture shot = x_->capture(x_window());
    return ::testing::AssertionFailure() << "the window (" << shot.width << "x" << shot.height
                                         << ") does not show the machine's picture";
  }

  bool row_shows(int number, const std::string& text) {
    return wait_until([&] { return row(number).find(text) != std::string::npos; }, milliseconds(3000));
  }

  int machine_fd_ = -1;
  MachineState* machine_ = nullptr;
  pid_t harness_pid_ = -1;
  int harness_output_ = -1;
  pid_t program_pid_ = -1;
};

TEST_F(WindowDisplayTest, TypedKeysReachTheProgramAndTheWindowShowsItsScreen) {
  EXPECT_TRUE(window_shows_machine());

  type("a");
  EXPECT_TRUE(row_shows(3, "Last key:  97 ")) << row(3);
  type("Up");
  EXPECT_TRUE(row_shows(3, "Last key:  0  72 ")) << row(3);
  type("shift+Tab");
  EXPECT_TRUE(row_shows(3, "Last key:  0  15 ")) << row(3);
  type("ctrl+Pause");
  EXPECT_TRUE(row_shows(3, "Last key:  3 ")) << row(3);
  type("x");
  EXPECT_TRUE(row_shows(3, "Last key:  120 ")) << row(3);
  type("ctrl+shift+b");
  EXPECT_TRUE(row_shows(3, "Last key:  3 ")) << row(3);
  // A character that the US layout lacks arrives as its code page 437 code.
  type("udiaeresis");
  EXPECT_TRUE(row_shows(3, "Last key:  129 ")) << row(3);
  EXPECT_TRUE(window_shows_machine());

  // F12: a screenshot of the picture shaped as the window shows it, in the drive folder; the
  // program sees no key.
  type("F12");
  const fs::path shot = drive_ / "PQSHOT01.PNG";
  ASSERT_TRUE(wait_until([&] { return fs::exists(shot) && fs::file_size(shot) > 0; }, milliseconds(3000)));
  std::this_thread::sleep_for(milliseconds(100));
  ReadPng png = read_png(shot);
  ASSERT_TRUE(png.ok);
  ASSERT_EQ(png.width, 1280);
  ASSERT_EQ(png.height, 1000);
  std::optional<NativeFrame> shot_frame = scaled_back(WindowPicture{png.width, png.height, png.pixels}, 640);
  ASSERT_TRUE(shot_frame);
  EXPECT_EQ(shot_frame->pixels, render_frame(machine_->video, true).pixels);
  EXPECT_NE(title().find("screenshot saved as"), std::string::npos) << title();
  EXPECT_NE(title().find("PQSHOT01.PNG"), std::string::npos) << title();
  EXPECT_EQ(keys_waiting(*machine_), 0);
  EXPECT_TRUE(row_shows(3, "Last key:  129 ")) << row(3);

  // The 320 x 200 mode, and a window resized by hand: the picture keeps its shape, centred.
  type("g");
  ASSERT_TRUE(wait_until([&] { return machine_->video.mode == VideoMode::graphics320; }, milliseconds(3000)));
  EXPECT_TRUE(window_shows_machine());
  xdotool({"windowsize", "--sync", window_, "1336", "1036"});
  EXPECT_TRUE(window_shows_machine());

  // The program ends: its last screen stays, the title says a key closes the window.
  type("q");
  ASSERT_TRUE(wait_until([&] { return title().find("press any key to close") != std::string::npos; },
                         milliseconds(3000)))
      << title();
  EXPECT_TRUE(window_shows_machine());
  type("space");
  EXPECT_EQ(exit_status_within(harness_pid_, milliseconds(3000)), 0);
  harness_pid_ = -1;
  program_pid_ = -1;
}

// A cursor that blinked and went leaves nothing behind: the phases the server still had queued
// show nothing, also over what is drawn on its row after the window stopped keeping it.
TEST_F(WindowDisplayTest, ABlinkThatEndedShowsNothingOverWhatComesAfter) {
  VideoState& video = machine_->video;
  video.cursor_row = 5;
  video.cursor_column = 10;
  video.cursor_shown = 1;
  picture_changed(*machine_);
  ASSERT_TRUE(wait_until([&] { return has_loaded(harness_pid_, "libxcb-present.so.0"); }, milliseconds(5000)))
      << "the server was not asked to blink the cursor";
  std::set<bool> phases_seen;
  ASSERT_TRUE(wait_until(
      [&] {
        const WindowPicture shot = x_->capture(x_window());
        for (bool lit : {true, false}) {
          if (shot.pixels == window_showing(render_frame(video, lit), shot.width, shot.height)) phases_seen.insert(lit);
        }
        return phases_seen.size() == 2;
      },
      milliseconds(5000)))
      << "the cursor did not blink";
  video.cursor_shown = 0;
  picture_changed(*machine_);
  const auto shows_the_machine = [&] {
    const WindowPicture shot = x_->capture(x_window());
    return shot.width > 0 && shot.pixels == window_showing(render_frame(video, true), shot.width, shot.height);
  };
  ASSERT_TRUE(wait_until(shows_the_machine, milliseconds(3000)));
  // Once the window no longer keeps the row as it shows it, the row changes.
  std::this_thread::sleep_for(std::chrono::nanoseconds(2 * kLeftRowKeptNs));
  for (int column = 0; column < 40; ++column) video.cells[4][column] = static_cast<uint8_t>('A' + column % 26);
  picture_changed(*machine_);
  ASSERT_TRUE(wait_until(shows_the_machine, milliseconds(3000)));
  const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(3 * kCursorBlinkNs);
  int captures = 0;
  while (std::chrono::steady_clock::now() < until) {
    ++captures;
    ASSERT_TRUE(shows_the_machine()) << "capture " << captures << " is not the machine's picture";
  }
}

TEST_F(WindowDisplayTest, ClosingTheWindowEndsThePrograms) {
  x_->request_close(x_window());
  EXPECT_EQ(exit_status_within(harness_pid_, milliseconds(3000)), 0);
  harness_pid_ = -1;
  EXPECT_TRUE(wait_until([&] { return kill(program_pid_, 0) != 0 && errno == ESRCH; }, milliseconds(3000)))
      << "the program still runs after its window was closed";
  program_pid_ = -1;
}

// The real launcher with the real menu: the headless monitor's screen dump of the menu is what
// the window shows.
// The children of this process, reaped or not, with what each one is.
std::vector<std::string> own_children() {
  std::vector<std::string> children;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::istringstream pids(test::read_host_file(task.path() / "children"));
    for (std::string pid; pids >> pid;) {
      std::string name = test::read_host_file("/proc/" + pid + "/comm");
      while (!name.empty() && name.back() == '\n') name.pop_back();
      children.push_back(pid + " " + name);
    }
  }
  return children;
}

// The chain starts before the window opens, so that the programs' start overlaps SDL's. A
// display that cannot be reached still stops the launcher with its message and status 2, and
// the programs already started are ended and reaped first: as the subreaper of the launcher's
// descendants, this process would be left with any program the launcher forgot.
TEST(WindowStartTest, AnUnreachableDisplayEndsTheStartedChainAndLeavesNothing) {
  test::ScratchFolder drive("pq_window_unreachable");
  fs::create_symlink(PQ_MENU_EXE, drive / "PQMENU.EXE");
  const fs::path errors = drive.path().parent_path() / (drive.path().filename().string() + ".errors");
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // No X server answers at a display number this large.
  Child launcher = spawn({PQ_LAUNCHER, "--monitor", "window", "--dir", drive.path().string()},
                         {"DISPLAY=:65000", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy"}, false, errors);
  close(launcher.output);
  const std::optional<int> status = exit_status_within(launcher.pid, milliseconds(15000));
  const std::string said = test::read_host_file(errors);
  fs::remove(errors);
  EXPECT_EQ(status, 2) << said;
  EXPECT_NE(said.find("pixelquilter: cannot open a window: "), std::string::npos) << said;
  const std::vector<std::string> left = own_children();
  EXPECT_TRUE(left.empty()) << "left behind: " << testing::PrintToString(left) << "\n" << said;
  for (auto& entry : fs::directory_iterator(drive.path())) {
    EXPECT_EQ(entry.path().filename(), "PQMENU.EXE") << "a file left in the drive folder";
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

class LauncherWindowTest : public XServerTest {
 protected:
  void TearDown() override {
    end_process(launcher_pid_);
    XServerTest::TearDown();
  }

  // The launcher run headless with nothing to type: its `final` dump is the menu waiting, as the
  // picture it shows. Empty when the run or the dump failed.
  std::optional<NativeFrame> headless_menu_picture() {
    const fs::path keys = drive_.parent_path() / ("pq_window_keys_" + std::to_string(getpid()));
    std::ofstream(keys).flush();
    const fs::path dumps = drive_ / "dumps";
    Child headless = spawn_kept({PQ_LAUNCHER, "--monitor", "headless", "--dir", drive_.string(), "--keys",
                            keys.string(), "--dump", dumps.string(), "--timeout", "10"},
                           {});
    close(headless.output);
    std::optional<int> status = exit_status_within(headless.pid, milliseconds(15000));
    fs::remove(keys);
    std::optional<NativeFrame> picture;
    // The menu draws in the 640 x 200 mode, whose dump has the pixels.
    if (status == 0) picture = picture_of_pbm(test::read_host_file(dumps / "final.pbm"));
    fs::remove_all(dumps);
    return picture;
  }

  // A graphics mode's dump: the pixels, 1 for white.
  static std::optional<NativeFrame> picture_of_pbm(const std::string& pbm) {
    std::istringstream in(pbm);
    std::string magic;
    NativeFrame frame;
    in >> magic >> frame.width >> frame.height;
    if (magic != "P1" || frame.height != kNativeHeight) return std::nullopt;
    char bit;
    while (in >> bit) frame.pixels.push_back(bit == '1' ? kWhite : kBlack);
    if (frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) return std::nullopt;
    return frame;
  }

  // 4 is "Exit to Dos" in the menu: the key reached it when the programs end; the title then
  // says a key closes the window, and Return does.
  void leave_through_the_menu() {
    type("4");
    EXPECT_TRUE(wait_until([&] { return title().find("press any key to close") != std::string::npos; },
                           milliseconds(10000)))
        << title();
    type("Return");
    EXPECT_EQ(exit_status_within(launcher_pid_, milliseconds(10000)), 0);
    launcher_pid_ = -1;
  }

  pid_t launcher_pid_ = -1;
};

TEST_F(LauncherWindowTest, TheMenuInTheWindowIsTheMachinesScreen) {
  fs::create_symlink(PQ_MENU_EXE, drive_ / "PQMENU.EXE");
  std::optional<NativeFrame> dumped = headless_menu_picture();
  ASSERT_TRUE(dumped) << "the headless launcher gave no dump of the menu";
  const NativeFrame menu = *dumped;
  ASSERT_NE(std::count(menu.pixels.begin(), menu.pixels.end(), kBlack), std::ssize(menu.pixels))
      << "the menu's dump is an empty screen";

  Child launcher = spawn_kept({PQ_LAUNCHER, "--monitor", "window", "--dir", drive_.string()}, window_environment());
  close(launcher.output);
  launcher_pid_ = launcher.pid;
  ASSERT_TRUE(window_appears());
  EXPECT_TRUE(wait_until([&] { return shows_picture(menu, menu); }, milliseconds(5000)))
      << "the window does not show the menu of the headless dump";

  leave_through_the_menu();
}

// The window shows the suite's own icon in the task bar, the one of the desktop entry.
TEST_F(LauncherWindowTest, TheWindowHasTheSuitesIcon) {
  fs::create_symlink(PQ_MENU_EXE, drive_ / "PQMENU.EXE");
  Child launcher = spawn_kept({PQ_LAUNCHER, "--monitor", "window", "--dir", drive_.string()}, window_environment());
  close(launcher.output);
  launcher_pid_ = launcher.pid;
  ASSERT_TRUE(window_appears());
  std::optional<IconPixels> expected = read_icon(PQ_WINDOW_ICON);
  ASSERT_TRUE(expected) << PQ_WINDOW_ICON;
  const WindowPicture icon = x_->icon(x_window());
  ASSERT_EQ(icon.width, expected->width);
  ASSERT_EQ(icon.height, expected->height);
  size_t differing = 0;
  for (size_t i = 0; i < icon.pixels.size(); ++i) {
    const uint8_t* rgba = &expected->rgba[i * 4];
    const uint32_t argb = static_cast<uint32_t>(rgba[3]) << 24 | static_cast<uint32_t>(rgba[0]) << 16 |
                          static_cast<uint32_t>(rgba[1]) << 8 | rgba[2];
    differing += icon.pixels[i] != argb;
  }
  EXPECT_EQ(differing, 0u) << "pixels of the window's icon that are not the suite's";
  leave_through_the_menu();
}

// On a desktop without a session bus the window starts none: libdbus would otherwise fork
// dbus-launch from the launcher, whose other threads are running by then (a child forked while
// one of them held the allocator's lock hung before its exec, and no window ever came), and
// leave a bus daemon behind. A dbus-launch first on the path tells whether anyone ran it.
TEST_F(LauncherWindowTest, WithoutASessionBusTheWindowStartsNone) {
  fs::create_symlink(PQ_MENU_EXE, drive_ / "PQMENU.EXE");
  const fs::path tools = drive_.parent_path() / ("pq_window_tools_" + std::to_string(getpid()));
  const fs::path ran = tools / "dbus-launch-ran";
  fs::create_directories(tools);
  {
    std::ofstream script(tools / "dbus-launch");
    script << "#!/bin/sh\ntouch '" << ran.string() << "'\nexit 1\n";
  }
  fs::permissions(tools / "dbus-launch", fs::perms::owner_all);
  std::vector<std::string> environment = window_environment();
  const char* path = std::getenv("PATH");
  environment.insert(environment.end(), {"PATH=" + tools.string() + ":" + (path ? path : "/usr/bin:/bin"),
                                         "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="});
  Child launcher = spawn_kept({PQ_LAUNCHER, "--monitor", "window", "--dir", drive_.string()}, environment);
  close(launcher.output);
  launcher_pid_ = launcher.pid;
  ASSERT_TRUE(window_appears());
  leave_through_the_menu();
  EXPECT_FALSE(fs::exists(ran)) << "the window ran dbus-launch to start a session bus";
  fs::remove_all(tools);
}

// The editor ended by a name typed wrong at L keeps its drawing, and the window's title says
// where, while the window keeps the editor's last screen.
TEST_F(LauncherWindowTest, TheTitleSaysWhereARescuedDrawingWent) {
  fs::create_symlink(PQ_EDIT_EXE, drive_ / "PQEDIT.EXE");
  Child launcher = spawn_kept({PQ_LAUNCHER, "--monitor", "window", "--dir", drive_.string(), "PQEDIT.EXE"},
                              window_environment());
  close(launcher.output);
  launcher_pid_ = launcher.pid;
  ASSERT_TRUE(window_appears());
  xdotool({"windowfocus", "--sync", window_});
  xdotool({"key", "--clearmodifiers", "6", "6", "l", "n", "o", "p", "e", "Return"});
  EXPECT_TRUE(wait_until([&] { return title().find("RESCUE01.PIC") != std::string::npos; },
                         milliseconds(10000)))
      << title();
  EXPECT_TRUE(fs::exists(drive_ / "RESCUE01.PIC"));
  type("Return");
  EXPECT_EQ(exit_status_within(launcher_pid_, milliseconds(10000)), 1);
  launcher_pid_ = -1;
}

// A session typed into the window with --record plays again headless to the same screens: every
// screenshot the person took is a dump of the same name, and the poster saved is the same file.
class RecordedSessionTest : public LauncherWindowTest {
 protected:
  void SetUp() override {
    LauncherWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    install_suite(drive_);
  }

  static void install_suite(const fs::path& drive) {
    fs::create_symlink(PQ_MENU_EXE, drive / "PQMENU.EXE");
    fs::create_symlink(PQ_EDIT_EXE, drive / "PQEDIT.EXE");
  }

  // Maps the machine of the launcher's chain; false while there is none yet.
  bool find_chain_machine() {
    if (chain_machine_ != nullptr) return true;
    const pid_t chain = chain_of(launcher_pid_);
    if (chain <= 0) return false;
    const std::string fd = "/proc/" + std::to_string(chain) + "/fd/" + std::to_string(machine_fd_of(chain));
    const int machine_fd = open(fd.c_str(), O_RDONLY | O_CLOEXEC);
    if (machine_fd < 0) return false;
    void* memory = mmap(nullptr, sizeof(MachineState), PROT_READ, MAP_SHARED, machine_fd, 0);
    close(machine_fd);
    if (memory == MAP_FAILED) return false;
    chain_machine_ = static_cast<MachineState*>(memory);
    chain_pid_ = chain;
    return true;
  }

  // Whether the program sleeps on the machine's arrival word: the system call it is blocked in
  // is the futex wait, on that word of its own mapping of the machine.
  bool program_sleeps_for_a_key() {
    const std::string proc = "/proc/" + std::to_string(chain_pid_);
    std::ifstream maps(proc + "/maps");
    unsigned long machine_base = 0;
    for (std::string line; std::getline(maps, line);) {
      if (line.find("pixelquilter-machine") != std::string::npos) {
        machine_base = std::stoul(line.substr(0, line.find('-')), nullptr, 16);
        break;
      }
    }
    std::ifstream call(proc + "/syscall");
    long number = -1;
    std::string first_argument;
    call >> number >> first_argument;
    const auto arrivals = reinterpret_cast<uintptr_t>(&chain_machine_->keyboard.arrivals) -
                          reinterpret_cast<uintptr_t>(chain_machine_);
    return machine_base != 0 && number == SYS_futex &&
           std::stoul(first_argument, nullptr, 16) == machine_base + arrivals;
  }

  // Waits until the programs have taken every key typed so far and wait for the next: as many
  // keys arrived as were typed, the ring is empty and the program sleeps until the next.
  bool programs_have_taken_the_keys() {
    return wait_until(
        [&] {
          return find_chain_machine() && chain_machine_->keyboard.arrivals.load() == keys_typed_ &&
                 keys_waiting(*chain_machine_) == 0 && program_sleeps_for_a_key();
        },
        milliseconds(15000));
  }

  bool window_shows_chain_machine() {
    return shows_picture(render_frame(chain_machine_->video, true), render_frame(chain_machine_->video, false));
  }

  void TearDown() override {
    if (chain_machine_ != nullptr) munmap(chain_machine_, sizeof(MachineState));
    LauncherWindowTest::TearDown();
  }

  // Keys named apart by spaces, each one keystroke for the program.
  void type_keys(const std::string& keys) {
    std::vector<std::string> command{"key", "--clearmodifiers"};
    std::istringstream names(keys);
    for (std::string name; names >> name;) command.push_back(name);
    keys_typed_ += static_cast<uint32_t>(command.size() - 2);
    xdotool({"windowfocus", "--sync", window_});
    xdotool(command);
  }

  // F12 once the programs have taken every key, and the screenshot it saved.
  fs::path screenshot(int number) {
    EXPECT_TRUE(programs_have_taken_the_keys())
        << keys_typed_ << " keys typed; "
        << (chain_machine_ ? std::to_string(chain_machine_->keyboard.arrivals.load()) + " arrived, " +
                                 std::to_string(keys_waiting(*chain_machine_)) + " in the ring, " +
                                 (program_sleeps_for_a_key() ? "the program sleeps" : "the program does not sleep")
                           : std::string("no machine found"));
    // The window draws the picture the program left within a frame of its last change.
    EXPECT_TRUE(wait_until([&] { return window_shows_chain_machine(); }, milliseconds(5000)));
    type("F12");
    char name[16];
    std::snprintf(name, sizeof name, "PQSHOT%02d.PNG", number);
    const fs::path shot = drive_ / name;
    EXPECT_TRUE(wait_until([&] { return fs::exists(shot) && fs::file_size(shot) > 0; }, milliseconds(5000)))
        << name;
    std::this_thread::sleep_for(milliseconds(200));
    return shot;
  }

  // Whether the screenshot, scaled back to the adapter's pixels, is the dump's picture: lit where
  // the dump has 1.
  ::testing::AssertionResult screenshot_shows_dump(const fs::path& shot, const fs::path& pbm) {
    ReadPng png = read_png(shot);
    if (!png.ok) return ::testing::AssertionFailure() << shot << " is no PNG";
    std::optional<NativeFrame> dumped = picture_of_pbm(test::read_host_file(pbm));
    if (!dumped) return ::testing::AssertionFailure() << "no dump " << pbm;
    std::optional<NativeFrame> shown = scaled_back(WindowPicture{png.width, png.height, png.pixels}, dumped->width);
    if (!shown) return ::testing::AssertionFailure() << shot << " does not scale back";
    for (Rgb& pixel : shown->pixels) pixel = pixel == kBlack ? kBlack : kWhite;
    if (shown->pixels != dumped->pixels) return ::testing::AssertionFailure() << shot << " differs from " << pbm;
    return ::testing::AssertionSuccess();
  }

  void type_text(const std::string& text) {
    xdotool({"windowfocus", "--sync", window_});
    xdotool({"type", "--delay", "30", text});
    keys_typed_ += static_cast<uint32_t>(text.size());
  }

  MachineState* chain_machine_ = nullptr;
  pid_t chain_pid_ = -1;
  uint32_t keys_typed_ = 0;
};

TEST_F(RecordedSessionTest, ARecordedSessionReplaysHeadlessToTheSameScreens) {
  const fs::path record = drive_.parent_path() / ("pq_window_record_" + std::to_string(getpid()) + ".txt");
  Child launcher = spawn_kept({PQ_LAUNCHER, "--monitor", "window", "--dir", drive_.string(), "--record",
                          record.string()},
                         window_environment());
  close(launcher.output);
  launcher_pid_ = launcher.pid;
  ASSERT_TRUE(window_appears());

  std::vector<fs::path> shots;
  shots.push_back(screenshot(1));  // the menu
  type_keys("3");               // the editor
  type_keys("6 6 6 6 6 2 2 2 3 3 3 8 8");
  shots.push_back(screenshot(2));
  type_keys("s");
  type_text("CAT.PIC");
  type_keys("Return");
  shots.push_back(screenshot(3));
  type_keys("e");               // back to the menu
  shots.push_back(screenshot(4));
  leave_through_the_menu();
  ASSERT_FALSE(HasFailure());

  const std::string recorded = test::read_host_file(record);
  for (const char* dump : {"<dump PQSHOT01>\n", "6666622233388", "<dump PQSHOT04>\n", "CAT.PIC<Enter>"}) {
    EXPECT_NE(recorded.find(dump), std::string::npos) << dump << " is not in the record:\n" << recorded;
  }

  const fs::path replay_drive = drive_ / "replay";
  fs::create_directories(replay_drive);
  install_suite(replay_drive);
  const fs::path dumps = drive_ / "dumps";
  Child headless = spawn_kept({PQ_LAUNCHER, "--monitor", "headless", "--dir", replay_drive.string(), "--keys",
                          record.string(), "--dump", dumps.string(), "--timeout", "60"},
                         {});
  close(headless.output);
  EXPECT_EQ(exit_status_within(headless.pid, milliseconds(70000)), 0);
  fs::remove(record);

  for (const fs::path& shot : shots) {
    SCOPED_TRACE(shot.filename().string());
    EXPECT_TRUE(screenshot_shows_dump(shot, dumps / (shot.stem().string() + ".pbm")));
  }
  EXPECT_EQ(test::read_host_file(drive_ / "CAT.PIC"), test::read_host_file(replay_drive / "CAT.PIC"));
  EXPECT_GE(test::read_host_file(replay_drive / "CAT.PIC").size(), 128u);
}

// --keys in the window: the script plays as a demonstration, its dumps are written, and then the
// person's keys are taken; the record holds both, so it replays the whole session.
TEST_F(RecordedSessionTest, ADemonstrationPlaysThenThePersonTakesOver) {
  const fs::path folder = drive_.parent_path();
  const fs::path script = folder / ("pq_window_demo_" + std::to_string(getpid()) + ".txt");
  const fs::path record = folder / ("pq_window_demo_record_" + std::to_string(getpid()) + ".txt");
  std::ofstream(script) << "3\n66666\n<dump drawn>\n";
  const fs::path dumps = drive_ / "dumps";
  const auto started = std::chrono::steady_clock::now();
  Child launcher = spawn_kept({PQ_LAUNCHER, "--monitor", "window", "--dir", drive_.string(), "--keys",
                          script.string(), "--dump", dumps.string(), "--record", record.string()},
                         window_environment());
  close(launcher.output);
  launcher_pid_ = launcher.pid;
  ASSERT_TRUE(window_appears());
  ASSERT_TRUE(wait_until([&] { return fs::exists(dumps / "drawn.txt"); }, milliseconds(15000)))
      << "the demonstration's dump was not written";
  // The dump is written at the program's last wait, a moment before the demonstration counts as
  // played: until then the person's keys are not taken, and the title says so.
  ASSERT_TRUE(wait_until([&] { return title().find("demonstration") == std::string::npos; }, milliseconds(10000)))
      << title();
  // Played so a person can follow: six keys, five pauses between them at the least.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 5 * kDemonstrationPace);
  keys_typed_ = 6;  // the demonstration's
  type_keys("2");
  const fs::path shot = screenshot(1);
  type("e");
  leave_through_the_menu();
  ASSERT_FALSE(HasFailure());

  EXPECT_EQ(test::read_host_file(record), "366666\n<dump drawn>\n2\n<dump PQSHOT01>\ne4\n");
  EXPECT_TRUE(fs::exists(dumps / "PQSHOT01.txt")) << "a screenshot is a dump too where --dump is given";
  EXPECT_TRUE(screenshot_shows_dump(shot, dumps / "PQSHOT01.pbm"));
  fs::remove(script);
  fs::remove(record);
}

// The window closed while the editor saves: the chain ends, and the poster under the saved name
// is the old one, never a part. The editor is held right after it made the save's hidden file
// until the launcher's SIGTERM has reached it, so the close lands inside the save every time.
TEST_F(LauncherWindowTest, ClosingTheWindowDuringASaveLeavesThePosterWhole) {
  using test::save_leftovers, test::SaveHold;
  const std::string old_poster = "* *\r\n * \r\n* *\r\n\x1a";
  fs::create_symlink(PQ_EDIT_EXE, drive_ / "PQEDIT.EXE");
  std::ofstream(drive_ / "B.PIC", std::ios::binary) << std::string(255, '*') << "\r\n\x1a";
  std::ofstream(drive_ / "C.PIC", std::ios::binary) << old_poster;
  Child launcher = spawn_kept({PQ_LAUNCHER, "--monitor", "window", "--dir", drive_.string(), "PQEDIT.EXE"},
                              window_environment());
  close(launcher.output);
  launcher_pid_ = launcher.pid;
  ASSERT_TRUE(window_appears());
  pid_t editor = 0;
  ASSERT_TRUE(wait_until([&] { return (editor = chain_of(launcher_pid_)) > 0; }, milliseconds(10000)));
  SaveHold hold(editor);
  PQ_REQUIRE_SETUP(hold.holding(), "the editor cannot be traced (ptrace refused)");
  // Fourteen keys, which the ring holds all while the editor is held: load B.PIC, save as C.PIC.
  xdotool({"windowfocus", "--sync", window_});
  xdotool({"key", "--clearmodifiers", "l", "b", "period", "p", "i", "c", "Return"});
  xdotool({"key", "--clearmodifiers", "s", "c", "period", "p", "i", "c", "Return"});
  ASSERT_TRUE(hold.stop_at_the_next_save(milliseconds(30000))) << "no save began";
  x_->request_close(x_window());
  EXPECT_TRUE(hold.release_once_pending(SIGTERM, milliseconds(10000))) << "the close never ended the editor";
  EXPECT_TRUE(exit_status_within(launcher_pid_, milliseconds(10000)).has_value()) << "the launcher still runs";
  launcher_pid_ = -1;
  EXPECT_EQ(test::read_host_file(drive_ / "C.PIC"), old_poster);
  EXPECT_EQ(save_leftovers(drive_).size(), 1u) << "the struck save's hidden file stays, for the next save to clear";
}

// The cursor's blink at a name prompt (the editor's save). The X server shows it from presents
// the window queued seconds ahead; every picture the server shows must be the machine's, in one
// phase of the blink or the other, whatever changed since they were queued. The phase is seen in
// each capture of the window itself.
class PromptBlinkTest : public RecordedSessionTest {
 protected:
  void start_the_editor(const std::vector<std::string>& extra_environment = {}) {
    std::vector<std::string> environment = window_environment();
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    Child launcher = spawn_kept({PQ_LAUNCHER, "--monitor", "window", "--dir", drive_.string(), "PQEDIT.EXE"},
                                environment);
    close(launcher.output);
    launcher_pid_ = launcher.pid;
    ASSERT_TRUE(window_appears());
  }

  // Captures the window, once the programs have taken every key and the window has drawn what
  // they left, until the cursor has shown lit and dark `times` times each; every capture must be
  // the machine's picture, pixel for pixel, in one of the two phases.
  ::testing::AssertionResult blinks_showing_the_machine(int times) {
    if (::testing::AssertionResult drawn = redrawn(); !drawn) return drawn;
    const NativeFrame lit_frame = render_frame(chain_machine_->video, true);
    const NativeFrame dark_frame = render_frame(chain_machine_->video, false);
    if (lit_frame.pixels == dark_frame.pixels) return ::testing::AssertionFailure() << "no cursor shows";
    int lit = 0, dark = 0, captures = 0;
    const auto give_up = std::chrono::steady_clock::now() + milliseconds(15000);
    while (lit < times || dark < times) {
      if (std::chrono::steady_clock::now() > give_up) {
        return ::testing::AssertionFailure() << "the cursor showed lit " << lit << " and dark " << dark << " times in "
                                             << captures << " captures";
      }
      const WindowPicture shot = x_->capture(x_window());
      ++captures;
      if (shot.width == 0) return ::testing::AssertionFailure() << "the window cannot be read";
      if (shot.pixels == window_showing(lit_frame, shot.width, shot.height)) {
        ++lit;
      } else if (shot.pixels == window_showing(dark_frame, shot.width, shot.height)) {
        ++dark;
      } else {
        const std::vector<uint32_t> expected = window_showing(dark_frame, shot.width, shot.height);
        int first_wrong = -1;
        for (size_t i = 0; i < expected.size() && first_wrong < 0; ++i) {
          if (shot.pixels[i] != expected[i]) first_wrong = static_cast<int>(i);
        }
        return ::testing::AssertionFailure() << "capture " << captures << " (" << shot.width << "x" << shot.height
                                             << ") is the machine's picture in neither phase; first wrong pixel at "
                                             << first_wrong % shot.width << "," << first_wrong / shot.width;
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Captures the window over three phases of the blink: every capture must be the machine's
  // picture, which shows no cursor.
  ::testing::AssertionResult stays_the_machine_without_a_cursor() {
    if (::testing::AssertionResult drawn = redrawn(); !drawn) return drawn;
    const NativeFrame frame = render_frame(chain_machine_->video, true);
    if (frame.pixels != render_frame(chain_machine_->video, false).pixels) {
      return ::testing::AssertionFailure() << "a cursor shows";
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(3 * kCursorBlinkNs);
    int captures = 0;
    do {
      const WindowPicture shot = x_->capture(x_window());
      ++captures;
      if (shot.width == 0 || shot.pixels != window_showing(frame, shot.width, shot.height)) {
        return ::testing::AssertionFailure() << "capture " << captures << " is not the machine's picture";
      }
    } while (std::chrono::steady_clock::now() < until);
    return ::testing::AssertionSuccess();
  }

  // Once the programs have taken every key and the window has drawn what they left (at its
  // size, after a resize).
  ::testing::AssertionResult redrawn() {
    if (!programs_have_taken_the_keys()) return ::testing::AssertionFailure() << "the keys were not taken";
    if (wait_until([&] { return window_shows_chain_machine_exactly(); }, milliseconds(5000))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the window did not draw the machine's picture at its size";
  }

  bool window_shows_chain_machine_exactly() {
    const WindowPicture shot = x_->capture(x_window());
    if (shot.width == 0) return false;
    for (bool lit : {true, false}) {
      if (shot.pixels == window_showing(render_frame(chain_machine_->video, lit), shot.width, shot.height)) return true;
    }
    return false;
  }

  bool drive_has(const std::string& dos_name) {
    for (const auto& entry : fs::directory_iterator(drive_)) {
      std::string name = entry.path().filename().string();
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
      if (name == dos_name) return true;
    }
    return false;
  }

  bool launcher_has_loaded(const std::string& library) { return has_loaded(launcher_pid_, library); }
};

// A name typed at the prompt shows in every phase of the blink, also after the window is resized
// while it blinks, and once the prompt has ended no phase queued before shows again, over the
// editor or over the menu drawn after it.
TEST_F(PromptBlinkTest, TheServersBlinkShowsEveryChangeAtOnce) {
  start_the_editor();
  type_keys("s");
  EXPECT_TRUE(blinks_showing_the_machine(2));
  EXPECT_TRUE(launcher_has_loaded("libxcb-present.so.0")) << "the window blinks the cursor itself";
  type_keys("c a t");
  EXPECT_TRUE(blinks_showing_the_machine(2));
  xdotool({"windowsize", "--sync", window_, "1000", "780"});
  ASSERT_TRUE(redrawn());
  EXPECT_TRUE(blinks_showing_the_machine(2)) << "after a resize";
  type_keys("period p i c");
  EXPECT_TRUE(blinks_showing_the_machine(2)) << "typed after the resize";
  xdotool({"windowsize", "--sync", window_, "1280", "1000"});
  ASSERT_TRUE(redrawn());
  type_keys("Return");
  EXPECT_TRUE(stays_the_machine_without_a_cursor());
  EXPECT_TRUE(drive_has("CAT.PIC"));
  // The menu's screen, drawn while phases queued at the prompt would still be due.
  type_keys("e");
  EXPECT_TRUE(stays_the_machine_without_a_cursor()) << "at the menu";
}

// Where the server is not to show the blink, the window blinks the cursor by its own timer.
TEST_F(PromptBlinkTest, WithoutPresentTheWindowBlinksTheCursorItself) {
  start_the_editor({"PIXELQUILTER_NO_PRESENT=1"});
  type_keys("s");
  EXPECT_TRUE(blinks_showing_the_machine(2));
  type_keys("c a t");
  EXPECT_TRUE(blinks_showing_the_machine(2));
  EXPECT_FALSE(launcher_has_loaded("libxcb-present.so.0"));
  type_keys("Return");
  EXPECT_TRUE(stays_the_machine_without_a_cursor());
}

}  // namespace
}  // namespace pq
