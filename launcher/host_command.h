#pragma once
// Runs a host command from an argument list (never a shell), with its standard input from a
// file, and collects what it wrote. The wait is bounded: a command that outlives it is killed.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pq {

struct CommandResult {
  bool started = false;  // false: no such command, or it could not be run at all
  int status = -1;       // exit status; 128 + signal when a signal ended it
  bool timed_out = false;
  std::string output;  // standard output and standard error together
};

// The strings as the NULL-ended array of C strings that exec and spawn take; the strings must
// outlive it.
std::vector<char*> c_string_array(std::vector<std::string>& strings);

// `arguments[0]` is looked for on PATH. Standard input is `input` (or /dev/null when empty);
// `extra_environment` ("NAME=value") is added to the launcher's environment.
CommandResult run_command(const std::vector<std::string>& arguments, const std::string& input,
                          const std::vector<std::string>& extra_environment,
                          std::chrono::milliseconds longest);

}  // namespace pq
