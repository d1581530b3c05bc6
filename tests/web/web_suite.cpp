/*
 * Runs the launcher as a child process and turns what it leaves behind into values a test can
 * compare. WebSuite forks it with standard error on a pipe, reads the pipe until the address and
 * token appear, then hands the pipe to a thread that goes on filling said_. That text may be read
 * again only once the thread is joined, so errors() waits for the process first. For the pictures,
 * run_headless has dumps written, frame_of_dump rebuilds one as video state and renders it, and
 * canvas_form makes the frame comparable with a canvas.
 */
#include "tests/web/web_suite.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "machine/code_page_437.h"
#include "machine/machine.h"
#include "monitor/typed_text.h"
#include "tests/support/process_run.h"

namespace pq::test {
namespace fs = std::filesystem;
namespace {

// Applies separately to the address, the launcher's end and an HTTP answer, so one test may spend
// it more than once.
constexpr std::chrono::seconds kBound{30};

// The result borrows the strings' buffers, so they must outlive it unchanged. execve finds the end
// of the list by the closing null.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A file that cannot be opened reads as an empty string; nothing is thrown.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Three bytes make four digits, and a shorter tail is padded: the single byte 0x4D gives digits 19
// and 16, so "TQ==". The casts to uint8_t keep bytes above 127 from being sign-extended over their
// neighbours.
std::string encode_base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                       static_cast<uint8_t>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[(v >> shift) & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

// create_symlink throws where the name already exists, so a scratch folder serves for one call.
fs::path make_scratch_drive(const fs::path& scratch) {
  const fs::path drive = scratch / "drive";
  fs::create_directories(drive);
  fs::create_symlink(PQ_MENU_EXE, drive / "PQMENU.EXE");
  fs::create_symlink(PQ_EDIT_EXE, drive / "PQEDIT.EXE");
  fs::create_symlink(PQ_SHOW_EXE, drive / "PQSHOW.EXE");
  return drive;
}

WebSuite::WebSuite(const fs::path& drive, const std::vector<std::string>& extra_arguments) {
  int said[2];
  // Close-on-exec drops both pipe ends in the launcher, leaving it just the copy that dup2 puts at
  // 2, which does not inherit the flag.
  if (pipe2(said, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> arguments = {PQ_LAUNCHER, "--monitor", "web", "--dir", drive.string()};
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  std::vector<std::string> environment = environment_without_display();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // The setting survives execve, so a test process that dies before its destructor runs does not
    // leave the launcher serving.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(said[1], 2);
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, 0);
    dup2(quiet, 1);
    execve(arguments[0].c_str(), pointers(arguments).data(), pointers(environment).data());
    // Reached only when execve fails. _exit skips the exit handlers and unflushed buffers copied
    // from the test process.
    _exit(127);
  }
  // With this write end still open the pipe would never report its end, and joining the reader
  // would hang.
  close(said[1]);
  errors_fd_ = said[0];
  // The address is the line the launcher says before it serves.
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  // A read may stop in the middle of the line, so each round searches everything gathered so far.
  while (address_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{errors_fd_, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(errors_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    said_.append(buffer, static_cast<size_t>(n));
    const size_t start = said_.find("open http://");
    const size_t end = said_.find(" in a browser\n", start);
    if (start != std::string::npos && end != std::string::npos) {
      address_ = said_.substr(start + 5, end - start - 5);
      token_ = address_.substr(address_.find("token=") + 6);
    }
  }
  // Keeps the pipe drained, since a full one would block the launcher's writes. It starts even
  // without an address, so that errors() below can collect the rest.
  reader_ = std::thread([this] {
    char buffer[4096];
    ssize_t n;
    while ((n = read(errors_fd_, buffer, sizeof buffer)) > 0) said_.append(buffer, static_cast<size_t>(n));
  });
  // No destructor runs for a constructor that throws, so the child is reaped here, and errors()
  // joins the thread before its message is built.
  if (address_.empty()) {
    kill(pid_, SIGKILL);
    wait();
    throw std::runtime_error("the launcher gave no address: " + errors());
  }
}

// The order matters: the reader ends once the launcher has closed its side, and the descriptor may
// be closed only when the reader no longer uses it.
WebSuite::~WebSuite() {
  if (!waited_) {
    kill(pid_, SIGTERM);
    wait();
  }
  if (reader_.joinable()) reader_.join();
  close(errors_fd_);
}

void WebSuite::stop() { kill(pid_, SIGINT); }

std::string WebSuite::host() const {
  const std::string rest = address_.substr(7);
  return rest.substr(0, rest.find('/'));
}

// A process can be reaped only once, so the first result is kept and later calls return it.
int WebSuite::wait() {
  if (waited_) return status_;
  int status = 0;
  // The launcher's end wakes a pidfd; the bound keeps a launcher that never ends from
  // holding the test.
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  pollfd wait{ended, POLLIN, 0};
  // A pidfd that could not be opened counts as a launcher that did not end: it is killed and the
  // result is -1.
  const bool gone = ended >= 0 && poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(kBound).count())) == 1;
  if (ended >= 0) close(ended);
  if (!gone) kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  if (!gone) {
    waited_ = true;
    return status_ = -1;
  }
  waited_ = true;
  // Death by a signal is told apart from an exit as a shell does it: SIGKILL, 9, gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

std::string WebSuite::errors() {
  wait();
  if (reader_.joinable()) reader_.join();
  return said_;
}

int run_headless(const fs::path& drive, const std::string& keys, const fs::path& dumps, std::string* errors) {
  const fs::path script = drive.parent_path() / "keys.txt";
  // The temporary stream closes at the end of the statement, so the keys are on disk before the
  // launcher starts.
  std::ofstream(script) << keys;
  ProcessSpec spec;
  spec.arguments = {PQ_LAUNCHER, "--monitor", "headless", "--dir", drive.string(), "--keys", script.string(),
                    "--dump", dumps.string()};
  spec.folder = drive.parent_path();
  spec.environment = environment_without_display();
  const ProcessResult result = run_process(spec);
  *errors = result.errors;
  return result.status;
}

// The .info file picks the mode, which decides whether the .txt or the .pbm file is read.
NativeFrame frame_of_dump(const fs::path& dumps, const std::string& name) {
  std::unique_ptr<MachineState> machine = make_private_machine();
  VideoState& video = machine->video;
  const std::string info = file_text(dumps / (name + ".info"));
  const bool wide = info.find("width=80") != std::string::npos;
  if (info.find("mode=1") != std::string::npos) {
    video.mode = VideoMode::graphics320;
  } else if (info.find("mode=2") != std::string::npos) {
    video.mode = VideoMode::graphics640;
  } else {
    video.mode = wide ? VideoMode::text80 : VideoMode::text40;
  }
  video.cursor_shown = 0;
  if (video.mode == VideoMode::text40 || video.mode == VideoMode::text80) {
    std::map<char32_t, uint8_t> codes;
    // Counting down lets the lowest code win where several share a character. A character without
    // a code becomes 0 in the lookup below.
    for (int code = 255; code >= 1; --code) codes[unicode_of_cp437(static_cast<uint8_t>(code))] = static_cast<uint8_t>(code);
    std::istringstream rows(file_text(dumps / (name + ".txt")));
    std::string row;
    for (int r = 0; r < kTextRows && std::getline(rows, row); ++r) {
      const std::vector<char32_t> characters = decode_utf8(row);
      for (size_t c = 0; c < characters.size() && c < kMaxTextColumns; ++c) video.cells[r][c] = codes[characters[c]];
    }
  } else {
    std::istringstream pbm(file_text(dumps / (name + ".pbm")));
    std::string magic;
    int width = 0, height = 0;
    pbm >> magic >> width >> height;
    // A dump's bit says only set or clear, so a 320-wide picture comes back in colours 0 and 3
    // alone.
    const uint8_t set = video.mode == VideoMode::graphics320 ? 3 : 1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        char bit = '0';
        // Extraction skips white space, so digits may be packed or spaced; past the end of the
        // file the bit stays '0'.
        pbm >> bit;
        video.pixels[y][x] = bit == '1' ? set : 0;
      }
    }
  }
  return render_frame(video, false);
}

// Red is taken from bits 16 to 23, and anything higher is cut off. A single pixel 0xFF0000 gives
// "1x1:/wAA".
std::string canvas_form(const NativeFrame& frame) {
  std::string rgb;
  rgb.reserve(frame.pixels.size() * 3);
  for (Rgb pixel : frame.pixels) {
    rgb += static_cast<char>(pixel >> 16);
    rgb += static_cast<char>((pixel >> 8) & 0xFF);
    rgb += static_cast<char>(pixel & 0xFF);
  }
  return std::to_string(frame.width) + "x" + std::to_string(frame.height) + ":" + encode_base64(rgb);
}

// The request goes out as given, so the caller supplies its line ends and closing blank line. The
// host must be a numeric IPv4 address, as no name is looked up.
int http_status(const std::string& host_port, const std::string& request) {
  const size_t colon = host_port.rfind(':');
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(host_port.substr(colon + 1))));
  inet_pton(AF_INET, host_port.substr(0, colon).c_str(), &address.sin_addr);
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return 0;
  }
  // MSG_NOSIGNAL turns a connection closed early into an error return, where SIGPIPE would end the
  // test process.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (answer.find("\r\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[1024];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  // "HTTP/1.1 403 Forbidden"
  if (answer.size() < 12 || !answer.starts_with("HTTP/1.1 ")) return 0;
  // The status follows the nine characters of "HTTP/1.1 ", hence the minimum of twelve above.
  return std::stoi(answer.substr(9, 3));
}

}  // namespace pq::test
