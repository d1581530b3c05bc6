#pragma once
// Holds a program at the start of its next save, so that a test lands its fault inside the save
// every time rather than racing it: the program is traced from the moment the hold is made, and
// stopped right after it has made the save's hidden file (".pqsave-PID-N"), before a byte of the
// poster is written. It stays there until the test's fault has reached it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pq::test {

class SaveHold {
 public:
  // Takes hold of the running process `pid` (a descendant of the test).
  explicit SaveHold(pid_t pid);
  // Lets the process go if it is still held.
  ~SaveHold();
  SaveHold(const SaveHold&) = delete;
  SaveHold& operator=(const SaveHold&) = delete;

  bool holding() const { return held_; }

  // Lets the process run until it has made a save's hidden file and stops it there. False when
  // it ended first, or no save began within `longest`.
  bool stop_at_the_next_save(std::chrono::milliseconds longest);

  // Keeps the process stopped until `signal` is pending for it, then lets it go, so that it
  // takes the signal where it stands. False, letting it go all the same, when no such signal
  // came within `longest`.
  bool release_once_pending(int signal, std::chrono::milliseconds longest);

  // After the test killed the held process, or its launcher (once that is gone, so that the
  // parent-death signal is pending): lets it go on to take the signal and waits for its end,
  // which a tracer must take before the process's parent can. False when it did not end within
  // `longest`.
  bool wait_for_end(std::chrono::milliseconds longest);

 private:
  // The next stop of the traced process; false when it ended or `deadline` passed.
  bool next_stop(int* status, std::chrono::steady_clock::time_point deadline);
  bool opens_a_hidden_save_file(unsigned long long path_address);
  void let_go();

  pid_t pid_;
  bool held_ = false;
};

// The names in a folder that begin as a save's hidden file does: what a save cut short left.
std::vector<std::string> save_leftovers(const std::filesystem::path& folder);

}  // namespace pq::test
