/*
 * Starts a child with posix_spawnp, gathers its output through one pipe and gives its end as a
 * shell-style status. `run_command` builds the argument and environment arrays,
 * `read_until_closed` drains the pipe against a deadline, and the child is reaped whether it
 * finished or was killed. The reading stops at the end of the pipe, not at the end of the process.
 */
#include "launcher/host_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace pq {
namespace {

using Clock = std::chrono::steady_clock;

// An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

// Reads the pipe until the command closes it or the time is up.
bool read_until_closed(int pipe, Clock::time_point deadline, std::string& output) {
  char buffer[4096];
  for (;;) {
    // Worked out afresh each round, so that trickling output or an interrupted poll does not
    // stretch the deadline. Less than a whole millisecond left truncates to 0 and counts as time
    // up.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{pipe, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    const ssize_t got = read(pipe, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // 0 means that no write end is open any more; a read error other than EINTR also ends the
    // reading without counting as a timeout.
    if (got <= 0) return true;
    output.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

std::vector<char*> c_string_array(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

CommandResult run_command(const std::vector<std::string>& arguments, const std::string& input,
                          const std::vector<std::string>& extra_environment,
                          std::chrono::milliseconds longest) {
  CommandResult result;
  std::vector<std::string> argv_strings = arguments;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  std::vector<char*> argv = c_string_array(argv_strings);
  std::vector<char*> envp = c_string_array(environment);

  int output_pipe[2];
  // Both ends close on exec; the child keeps just the copies that dup2 makes on 1 and 2, which do
  // not carry the flag.
  if (pipe2(output_pipe, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output_pipe[1], 2);
  // The command starts with no signal blocked and none ignored, whatever the launcher's
  // threads block for themselves.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int failure = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While this write end is open the pipe cannot report its end, and each run would last until the
  // deadline.
  close(output_pipe[1]);
  if (failure != 0) {
    close(output_pipe[0]);
    result.output = std::strerror(failure);
    return result;
  }
  result.started = true;
  if (!read_until_closed(output_pipe[0], Clock::now() + longest, result.output)) {
    result.timed_out = true;
    kill(pid, SIGKILL);
  }
  close(output_pipe[0]);
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  result.status = exit_status_of(wait_status);
  return result;
}

}  // namespace pq
