#pragma once
// Runs an executable as a child process for the end-to-end tests, with a guard against hangs.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace pq::test {

struct ProcessResult {
  int status = -1;       // exit status; 128 + signal when a signal ended it
  bool hung = false;     // the guard ran out and the process was killed
  std::string output;    // standard output
  std::string errors;    // standard error
};

struct ProcessSpec {
  std::vector<std::string> arguments;  // the first is the executable
  std::filesystem::path folder;        // current directory of the child
  std::vector<std::string> environment;
  std::string input;  // standard input
  std::chrono::milliseconds guard{20'000};
};

ProcessResult run_process(const ProcessSpec& spec);

// The whole file's bytes; empty when it cannot be read.
std::string read_whole(const std::filesystem::path& path);

// This process's environment without what would let a launcher open a window or a terminal.
std::vector<std::string> environment_without_display();

}  // namespace pq::test
