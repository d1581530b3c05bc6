/*
 * Forks a child whose standard streams are files in a scratch folder, polls until it ends or its
 * guard runs out, then reads the files back. With files in place of pipes, a child that prints a
 * lot is not blocked while nobody reads. The folder probe is itself such a run, of `ls` as the
 * chosen user.
 */
#include "tests/support/process_run.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace pq::test {
namespace {

namespace fs = std::filesystem;

// The pointers lead into `strings`, which must outlive them unchanged; the null at the end is what
// execve needs.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // A child killed by SIGKILL (9) gives 137.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

ProcessResult run_process(const ProcessSpec& spec) {
  const ScratchFolder scratch("pq-run");
  const fs::path& files = scratch.path();
  { std::ofstream(files / "in", std::ios::binary) << spec.input; }
  std::vector<std::string> arguments = spec.arguments;
  std::vector<std::string> environment = spec.environment;
  std::vector<char*> argv = pointers_to(arguments);
  std::vector<char*> envp = pointers_to(environment);
  // Made before the fork, so the child allocates nothing; another thread could have held the
  // allocator's lock at the fork.
  std::string in = (files / "in").string(), out = (files / "out").string(),
              err = (files / "err").string(), folder = spec.folder.string();

  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);  // its own group, so that the guard can end the launcher with its programs
    int in_fd = open(in.c_str(), O_RDONLY);
    int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    for (int fd : {in_fd, out_fd, err_fd}) close(fd);
    for (int fd : spec.closed) close(fd);
    // Groups and gid go first, since after setuid the child may no longer change them. The output
    // files are already open, so the new user needs no access to the scratch folder.
    if (spec.user && (setgroups(0, nullptr) != 0 || setgid(spec.user->gid) != 0 ||
                      setuid(spec.user->uid) != 0)) {
      _exit(125);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + spec.guard;
  int wait_status = 0;
  while (waitpid(child, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      result.hung = true;
      // The minus sends the signal to the child's whole group; the wait after it reaps the child
      // and gets its final status.
      kill(-child, SIGKILL);
      waitpid(child, &wait_status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.status = status_of(wait_status);
  result.output = read_host_file(files / "out");
  result.errors = read_host_file(files / "err");
  return result;
}

std::optional<HostUser> user_stopped_by_permissions() {
  if (geteuid() != 0) return std::nullopt;
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return HostUser{65534, 65534};
  return HostUser{nobody->pw_uid, nobody->pw_gid};
}

bool folder_denied_to(const fs::path& folder, const std::optional<HostUser>& spec_user) {
  ProcessSpec probe;
  probe.arguments = {"/bin/ls", folder.string()};
  probe.folder = "/";
  probe.user = spec_user;
  ProcessResult result = run_process(probe);
  // A probe that could not start ends with 125, 126 or 127 and so counts as not denied.
  return result.status == 2;  // ls: a folder it cannot open
}

std::vector<std::string> environment_without_display() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    // An entry without '=' is taken whole as its name.
    std::string name = text.substr(0, text.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "PIXELQUILTER_MACHINE_FD") {
      continue;
    }
    environment.push_back(text);
  }
  return environment;
}

}  // namespace pq::test
