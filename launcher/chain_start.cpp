#include "launcher/chain_start.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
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

// The new standard input and output (and error), or -1 each to keep them.
struct ChildStreams {
  int input = -1;
  int output = -1;
};

// What the child needs to become the program, all made before it is started, since it must not
// allocate; and what it leaves when it cannot.
struct ChildStart {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* drive = nullptr;
  pid_t launcher = 0;
  ChildStreams streams;
  std::atomic<int> failure{0};  // the errno of the step that failed
};

// Room for the child's few calls; it runs on a stack of its own.
constexpr size_t kChildStackBytes = 64 * 1024;

// The child runs in the launcher's memory until its execve, with the launcher stopped (clone
// with CLONE_VM and CLONE_VFORK, as posix_spawn does), so no page table is copied and none of
// the launcher's pages is made copy-on-write: only async-signal-safe calls, nothing allocated.
// A failure is left in `failure` before the child ends; success is the execve.
int become_program(void* argument) {
  ChildStart& start = *static_cast<ChildStart*>(argument);
  // A handler of the launcher's must never run here, in its memory: every caught signal is set
  // back to its default while all of them are blocked (the launcher blocked them for the clone).
  for (int number = 1; number < NSIG; ++number) {
    struct sigaction action {};
    if (sigaction(number, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) continue;
    action = {};
    action.sa_handler = SIG_DFL;
    sigaction(number, &action, nullptr);
  }
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != start.launcher) _exit(127);
  // A group of its own: the launcher ends the chain with everything its programs started.
  setpgid(0, 0);
  int failure = 0;
  const ChildStreams& streams = start.streams;
  if (streams.input >= 0 && (dup2(streams.input, STDIN_FILENO) < 0 ||
                             dup2(streams.output, STDOUT_FILENO) < 0 ||
                             dup2(streams.output, STDERR_FILENO) < 0)) {
    failure = errno;
  } else if (chdir(start.drive) != 0) {
    failure = errno;
  } else {
    // The launcher blocks the signals that end it for a thread of its own; a program gets them.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(start.program, start.argv, start.envp);
    failure = errno;
  }
  start.failure.store(failure != 0 ? failure : EINVAL);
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

  ChildStart start;
  start.program = program_path.c_str();
  start.argv = argv.data();
  start.envp = envp.data();
  start.drive = drive_path.c_str();
  start.launcher = getpid();
  if (output >= 0) {
    start.streams.input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (start.streams.input < 0) {
      *error = std::string("/dev/null: ") + std::strerror(errno);
      return std::nullopt;
    }
    start.streams.output = output;
  }
  std::vector<char> stack(kChildStackBytes);
  // A process that a program started and left behind comes to the launcher, which can then
  // reap it when it ends the chain's group.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  // The launcher goes on once the child has started the program or given up; by then the child
  // has its group.
  const pid_t child = clone(become_program, stack.data() + stack.size(),
                            CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  const int clone_error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (start.streams.input >= 0) close(start.streams.input);
  if (child < 0) {
    *error = std::string("cannot start a process: ") + std::strerror(clone_error);
    return std::nullopt;
  }
  ProgramChain chain(child);
  if (const int failure = start.failure.load(); failure != 0) {
    chain.terminate();
    *error = "cannot start " + program_path + ": " + std::strerror(failure);
    return std::nullopt;
  }
  return chain;
}

}  // namespace pq
