#include "tests/support/save_hold.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace pq::test {
namespace {

// A traced process stopped at a system call reports SIGTRAP with this bit (PTRACE_O_TRACESYSGOOD).
constexpr int kSyscallStop = SIGTRAP | 0x80;

// Whether `signal` is pending for the process, as /proc shows it: its own or its group's.
bool signal_pending(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const unsigned long long bit = 1ull << (signal - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
      if ((std::stoull(line.substr(7), nullptr, 16) & bit) != 0) return true;
    }
  }
  return false;
}

}  // namespace

SaveHold::SaveHold(pid_t pid) : pid_(pid) {
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL;
  if (ptrace(PTRACE_SEIZE, pid_, nullptr, reinterpret_cast<void*>(options)) != 0) return;
  held_ = true;
  // Stopped at once, wherever it is (a program waiting for a key sleeps in a futex wait, which
  // it takes up again).
  ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr);
  int status = 0;
  if (!next_stop(&status, std::chrono::steady_clock::now() + std::chrono::seconds(10))) held_ = false;
}

SaveHold::~SaveHold() { let_go(); }

void SaveHold::let_go() {
  if (!held_) return;
  ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
  held_ = false;
}

bool SaveHold::next_stop(int* status, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const pid_t got = waitpid(pid_, status, __WALL | WNOHANG);
    if (got == pid_) {
      if (WIFEXITED(*status) || WIFSIGNALED(*status)) {
        held_ = false;
        return false;
      }
      return true;
    }
    if (got < 0 || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool SaveHold::opens_a_hidden_save_file(unsigned long long path_address) {
  char path[4096] = {};
  iovec local{path, sizeof path - 1};
  iovec remote{reinterpret_cast<void*>(path_address), sizeof path - 1};
  // A read may stop short at the end of the mapping that holds the path; what came is enough.
  if (process_vm_readv(pid_, &local, 1, &remote, 1, 0) <= 0) return false;
  return std::strstr(path, "/.pqsave-") != nullptr;
}

bool SaveHold::stop_at_the_next_save(std::chrono::milliseconds longest) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  bool opening = false;
  int signal_to_pass = 0;
  while (held_) {
    if (ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(signal_to_pass))) != 0) {
      return false;
    }
    signal_to_pass = 0;
    int status = 0;
    if (!next_stop(&status, deadline)) return false;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != kSyscallStop) {
      // A signal for the program is passed on; the stop of PTRACE_INTERRUPT or of a group stop
      // (status >> 16 set) carries none.
      if ((status >> 16) == 0) signal_to_pass = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info call{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof call), &call) <= 0) continue;
    if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
      opening = (call.entry.nr == SYS_openat && opens_a_hidden_save_file(call.entry.args[1])) ||
                (call.entry.nr == SYS_open && opens_a_hidden_save_file(call.entry.args[0]));
    } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && opening) {
      opening = false;
      if (!call.exit.is_error) return true;
    }
  }
  return false;
}

bool SaveHold::release_once_pending(int signal, std::chrono::milliseconds longest) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  bool pending = false;
  while (held_ && !(pending = signal_pending(pid_, signal)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  let_go();
  return pending;
}

bool SaveHold::wait_for_end(std::chrono::milliseconds longest) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  // Out of the stop it is held in, to take the signal that ends it.
  ptrace(PTRACE_CONT, pid_, nullptr, nullptr);
  while (held_) {
    int status = 0;
    if (!next_stop(&status, deadline)) return !held_;
    // A signal on the way out (the parent-death signal of a launcher struck down) is passed on;
    // other stops carry none.
    if (WIFSTOPPED(status)) {
      const long signal = WSTOPSIG(status) != kSyscallStop && (status >> 16) == 0 ? WSTOPSIG(status) : 0;
      ptrace(PTRACE_CONT, pid_, nullptr, reinterpret_cast<void*>(signal));
    }
  }
  return true;
}

std::vector<std::string> save_leftovers(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".pqsave-")) names.push_back(name);
  }
  return names;
}

}  // namespace pq::test
