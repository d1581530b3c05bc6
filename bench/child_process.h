#pragma once
// Processes a benchmark starts: they die with it (PR_SET_PDEATHSIG), so a benchmark that fails
// half-way leaves nothing running.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace pq::bench {

// Starts `arguments` (looked up on PATH) with `extra_environment` before this environment, its
// standard output on /dev/null (only benchmarks print the table's rows); -1 when it cannot fork.
// With `quiet` its standard error goes there too.
inline pid_t start_child(std::vector<std::string> arguments,
                         const std::vector<std::string>& extra_environment = {}, bool quiet = false) {
  std::vector<std::string> environment(extra_environment);
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  std::vector<char*> argv, envp;
  for (auto& a : arguments) argv.push_back(a.data());
  for (auto& e : environment) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    const int null_out = open("/dev/null", O_WRONLY);
    if (null_out >= 0) dup2(null_out, STDOUT_FILENO);
    if (null_out >= 0 && quiet) dup2(null_out, STDERR_FILENO);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

inline void end_child(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// The first child of process `pid`; -1 while it has none.
inline pid_t child_of(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

// An X server of the benchmark's own (Xvfb), at a display number it chooses itself.
class XServer {
 public:
  XServer() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    fcntl(pipe_fds[0], F_SETFD, FD_CLOEXEC);
    pid_ = start_child({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
                        "1400x1100x24", "-nolisten", "tcp"},
                       {}, true);
    close(pipe_fds[1]);
    std::string number;
    pollfd ready{pipe_fds[0], POLLIN, 0};
    char c;
    while (poll(&ready, 1, 10000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    if (pid_ > 0 && !number.empty()) display_ = ":" + number;
  }
  ~XServer() { end_child(pid_); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace pq::bench
