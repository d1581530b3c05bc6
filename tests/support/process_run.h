#pragma once
// Runs an executable as a child process for the end-to-end tests, with a guard against hangs.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace pq::test {

struct ProcessResult {
  int status = -1;       // exit status; 128 + signal when a signal ended it
  bool hung = false;     // the guard ran out and the process was killed
  std::string output;    // standard output
  std::string errors;    // standard error
};

// A host user by its ids.
struct HostUser {
  uid_t uid = 0;
  gid_t gid = 0;
};

struct ProcessSpec {
  std::vector<std::string> arguments;  // the first is the executable
  std::filesystem::path folder;        // current directory of the child
  std::vector<std::string> environment;
  std::string input;  // standard input
  std::chrono::milliseconds guard{20'000};
  std::vector<int> closed;         // of 0, 1 and 2: left closed in the child
  std::optional<HostUser> user;    // the child runs as this user (the test must be root)
};

ProcessResult run_process(const ProcessSpec& spec);

// A user whom permission bits stop, for the tests of folders that cannot be read: root ignores
// them, so a test run as root runs the launcher as "nobody"; any other user is stopped by them
// already and stays itself (none then).
std::optional<HostUser> user_stopped_by_permissions();

// Whether `folder` really cannot be listed by the user that `spec_user` names (none: this
// process's own), so that a test knows its fault is set up.
bool folder_denied_to(const std::filesystem::path& folder, const std::optional<HostUser>& spec_user);

// This process's environment without what would let a launcher open a window or a terminal.
std::vector<std::string> environment_without_display();

}  // namespace pq::test
