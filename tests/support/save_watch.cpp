/*
 * Catches a save by the name of the file it begins with, and judges what it left on disk. An
 * inotify descriptor reports names created in one folder from the moment the object is built, so
 * it must exist before the save starts. The name it catches gives the process to strike;
 * afterwards the file's bytes and the names still in the folder show how the save ended.
 */
#include "tests/support/save_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace pq::test {

namespace {

constexpr std::string_view kHiddenPrefix = ".pqsave-";

}  // namespace

SaveWatch::SaveWatch(const std::filesystem::path& folder) {
  fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // A failure of either call leaves fd_ at -1, and wait_for_save then returns nothing at once.
  if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0) {
    close(fd_);
    fd_ = -1;
  }
}

SaveWatch::~SaveWatch() {
  if (fd_ >= 0) close(fd_);
}

std::optional<std::string> SaveWatch::wait_for_save(std::chrono::milliseconds longest) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  alignas(inotify_event) char buffer[4096];
  while (fd_ >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // This also keeps a negative timeout from poll, which would wait without end.
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{fd_, POLLIN, 0};
    // A timeout or an interrupted wait goes back to the deadline check.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const std::string name = event->len > 0 ? event->name : "";
      if (name.starts_with(kHiddenPrefix)) return name;
      // Events lie back to back, each a header and then `len` bytes of padded name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return std::nullopt;
}

pid_t saving_process_of(const std::string& hidden_name) {
  if (!hidden_name.starts_with(kHiddenPrefix)) return 0;
  // atol stops at the second dash: ".pqsave-123-4" gives 123.
  return static_cast<pid_t>(std::atol(hidden_name.c_str() + kHiddenPrefix.size()));
}

bool is_whole_save(const std::string& bytes) {
  const size_t mark = bytes.find('\x1a');
  if (bytes.empty() || bytes.size() % 128 != 0 || mark == std::string::npos || mark < 3) return false;
  const std::string text = bytes.substr(0, mark);
  if (!text.ends_with("\r\n")) return false;
  const size_t length = text.find("\r\n");
  // The first line sets the length: with "**" and " *" it is 2, and the lines start at 0 and 4.
  for (size_t start = 0; start < text.size(); start += length + 2) {
    if (text.compare(start + length, 2, "\r\n") != 0) return false;
    if (text.substr(start, length).find_first_not_of("* ") != std::string::npos) return false;
  }
  return true;
}

std::vector<std::string> save_leftovers(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kHiddenPrefix)) names.push_back(name);
  }
  return names;
}

}  // namespace pq::test
