// The window on a real X server (Xvfb): it opens, keys typed into it as real X key events
// (xdotool) reach the program, and what it shows, scaled back to the adapter's resolution, is
// the machine's own picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/keyboard_buffer.h"
#include "machine/machine.h"
#include "monitor/window/native_frame.h"
#include "monitor/window/picture_layout.h"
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
// and go while it searches).
Child spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment,
            bool quiet = false) {
  std::vector<std::string> environment(extra_environment);
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  std::vector<char*> argv, envp;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  if (quiet) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  Child child;
  if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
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

class WindowDisplayTest : public testing::Test {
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
    create_machine();
    drive_ = fs::temp_directory_path() / ("pq_window_drive_" + std::to_string(getpid()));
    fs::create_directories(drive_);
    start_harness();
  }

  void TearDown() override {
    end_process(harness_pid_);
    if (program_pid_ > 0) kill(program_pid_, SIGKILL);
    if (harness_output_ >= 0) close(harness_output_);
    x_.reset();
    end_process(x_server_pid_);
    if (machine_ != nullptr) munmap(machine_, sizeof(MachineState));
    if (machine_fd_ >= 0) close(machine_fd_);
    if (!drive_.empty()) fs::remove_all(drive_);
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
    // SDL's software renderer, as on a machine without a GPU: Mesa's software OpenGL, which SDL
    // would take otherwise, leaves allocations behind when it is unloaded at the end, where
    // LeakSanitizer can no longer tell whose they are.
    Child harness = spawn({PQ_WINDOW_HARNESS, std::to_string(machine_fd_), drive_.string()},
                          {"DISPLAY=" + display_name_, "SDL_AUDIODRIVER=dummy",
                           "SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0",
                           "LSAN_OPTIONS=suppressions=" PQ_LSAN_SUPPRESSIONS});
    ASSERT_GT(harness.pid, 0);
    harness_pid_ = harness.pid;
    harness_output_ = harness.output;
    auto line = read_line(harness_output_, milliseconds(10000));
    ASSERT_TRUE(line && line->rfind("chain ", 0) == 0) << "the harness did not start its program";
    program_pid_ = std::stoi(line->substr(6));
    ASSERT_TRUE(wait_until([&] { return !(window_ = find_window()).empty(); }, milliseconds(10000)))
        << "no window named Pixelquilter appeared";
    ASSERT_TRUE(wait_until([&] { return row(2).find("window test") != std::string::npos; }, milliseconds(5000)));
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

  std::string row(int number) const {
    return std::string(reinterpret_cast<const char*>(machine_->video.cells[number - 1]), kMaxTextColumns);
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

  // Whether the window shows the machine's picture, in either phase of the cursor's blink.
  bool shows_machine_picture() {
    NativeFrame lit = render_frame(machine_->video, true);
    NativeFrame dark = render_frame(machine_->video, false);
    std::optional<NativeFrame> shown = scaled_back(x_->capture(x_window()), lit.width);
    return shown && (shown->pixels == lit.pixels || shown->pixels == dark.pixels);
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

  std::string title() { return xdotool({"getwindowname", window_}); }

  std::string xdotool_;
  pid_t x_server_pid_ = -1;
  std::string display_name_;
  std::unique_ptr<XConnection> x_;
  int machine_fd_ = -1;
  MachineState* machine_ = nullptr;
  fs::path drive_;
  pid_t harness_pid_ = -1;
  int harness_output_ = -1;
  pid_t program_pid_ = -1;
  std::string window_;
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
  EXPECT_TRUE(window_shows_machine());

  // F12: a screenshot of the adapter's picture, in the drive folder; the program sees no key.
  type("F12");
  const fs::path shot = drive_ / "PQSHOT01.PNG";
  ASSERT_TRUE(wait_until([&] { return fs::exists(shot) && fs::file_size(shot) > 0; }, milliseconds(3000)));
  std::this_thread::sleep_for(milliseconds(100));
  ReadPng png = read_png(shot);
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.pixels, render_frame(machine_->video, true).pixels);
  EXPECT_NE(title().find("screenshot saved as"), std::string::npos) << title();
  EXPECT_NE(title().find("PQSHOT01.PNG"), std::string::npos) << title();
  EXPECT_EQ(keys_waiting(*machine_), 0);
  EXPECT_TRUE(row_shows(3, "Last key:  3 ")) << row(3);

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

TEST_F(WindowDisplayTest, ClosingTheWindowEndsThePrograms) {
  x_->request_close(x_window());
  EXPECT_EQ(exit_status_within(harness_pid_, milliseconds(3000)), 0);
  harness_pid_ = -1;
  EXPECT_TRUE(wait_until([&] { return kill(program_pid_, 0) != 0 && errno == ESRCH; }, milliseconds(3000)))
      << "the program still runs after its window was closed";
  program_pid_ = -1;
}

}  // namespace
}  // namespace pq
