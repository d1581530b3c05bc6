#pragma once
// Watches a folder for the hidden file that every save begins with (".pqsave-PID-N"), so that a
// test can strike a program in the middle of its save: kill it, kill its launcher, close its
// window.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pq::test {

class SaveWatch {
 public:
  explicit SaveWatch(const std::filesystem::path& folder);
  ~SaveWatch();
  SaveWatch(const SaveWatch&) = delete;
  SaveWatch& operator=(const SaveWatch&) = delete;

  bool watching() const { return fd_ >= 0; }
  // The hidden file's name as soon as a save has begun; nothing when none began in `longest`.
  std::optional<std::string> wait_for_save(std::chrono::milliseconds longest);

 private:
  int fd_ = -1;
};

// The saving process named in a hidden file's name, or 0.
pid_t saving_process_of(const std::string& hidden_name);

// Whether the bytes are a save that was finished: whole 128-byte records, and up to the end
// mark lines of "*" and " " of one length, each with CR LF.
bool is_whole_save(const std::string& bytes);

// The names in a folder that begin as a save's hidden file does.
std::vector<std::string> save_leftovers(const std::filesystem::path& folder);

}  // namespace pq::test
