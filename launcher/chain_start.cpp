#include "launcher/chain_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/dos_names.h"
#include "host/program_loader.h"
#include "machine/machine.h"
#include "launcher/host_command.h"

extern char** environ;

namespace pq {
namespace {

namespace fs = std::filesystem;

// The launcher's environment with the machine's descriptor in place of any inherited one.
std::vector<std::string> chain_environment(int machine_fd) {
  std::string prefix = std::string(kMachineFdVariable) + "=";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (!std::string_view(*entry).starts_with(prefix)) environment.emplace_back(*entry);
  }
  environment.push_back(prefix + std::to_string(machine_fd));
  return environment;
}

// In the child between fork and exec only async-signal-safe calls are allowed. A failure is
// reported to the parent as the errno on the pipe; success closes the pipe by exec.
// `streams` are the new standard input and output (and error), or -1 each to keep them.
struct ChildStreams {
  int input = -1;
  int output = -1;
};

[[noreturn]] void become_program(const char* program, char* const* argv, char* const* envp,
                                 const char* drive, pid_t launcher, ChildStreams streams,
                                 int report) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != launcher) _exit(127);
  // The launcher blocks the signals that end it for a thread of its own; a program gets them.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // A group of its own: the launcher ends the chain with everything its programs started.
  setpgid(0, 0);
  int failure = 0;
  if (streams.input >= 0 && (dup2(streams.input, STDIN_FILENO) < 0 ||
                             dup2(streams.output, STDOUT_FILENO) < 0 ||
                             dup2(streams.output, STDERR_FILENO) < 0)) {
    failure = errno;
  } else if (chdir(drive) != 0) {
    failure = errno;
  } else {
    execve(program, argv, envp);
    failure = errno;
  }
  ssize_t ignored = write(report, &failure, sizeof failure);
  (void)ignored;
  _exit(127);
}

}  // namespace

std::optional<fs::path> find_first_program(const fs::path& drive, const std::string& typed,
                                           const fs::path& programs_folder, std::string* error) {
  std::optional<DosName> name = parse_program_name(typed);
  if (!name) {
    *error = "\"" + typed + "\" is no DOS program name";
    return std::nullopt;
  }
  std::optional<std::string> found = find_in_folder(drive.string(), *name);
  if (!found) {
    std::string shown = name->name + (name->extension.empty() ? "" : "." + name->extension);
    *error = shown + ": File not found in " + drive.string();
    return std::nullopt;
  }
  std::optional<fs::path> program = suite_program_at(*found, programs_folder);
  if (!program) {
    *error = *found + " is none of the suite's programs (a link to them or a copy of them), so "
             "it is not started";
  }
  return program;
}

std::optional<ProgramChain> start_chain(const fs::path& program, const fs::path& drive,
                                        int machine_fd, int output, std::string* error) {
  std::error_code ignored;
  std::string program_path = fs::absolute(program, ignored).string();
  std::string drive_path = fs::absolute(drive, ignored).string();
  std::vector<std::string> arguments{program.filename().string()};
  std::vector<std::string> environment = chain_environment(machine_fd);
  std::vector<char*> argv = c_string_array(arguments);
  std::vector<char*> envp = c_string_array(environment);

  ChildStreams streams;
  if (output >= 0) {
    streams.input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (streams.input < 0) {
      *error = std::string("/dev/null: ") + std::strerror(errno);
      return std::nullopt;
    }
    streams.output = output;
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    if (streams.input >= 0) close(streams.input);
    return std::nullopt;
  }
  pid_t launcher = getpid();
  // A process that a program started and left behind comes to the launcher, which can then
  // reap it when it ends the chain's group.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t child = fork();
  if (child < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    close(report[0]);
    close(report[1]);
    if (streams.input >= 0) close(streams.input);
    return std::nullopt;
  }
  if (child == 0) {
    close(report[0]);
    become_program(program_path.c_str(), argv.data(), envp.data(), drive_path.c_str(), launcher,
                   streams, report[1]);
  }
  close(report[1]);
  // Also here, so that the group is there before the launcher ever signals it; after the exec
  // the child can no longer be moved, which is no matter, since it moved itself.
  setpgid(child, child);
  if (streams.input >= 0) close(streams.input);
  int failure = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  ProgramChain chain(child);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    chain.terminate();
    *error = "cannot start " + program_path + ": " + std::strerror(failure);
    return std::nullopt;
  }
  return chain;
}

}  // namespace pq
