#include "monitor/window/machine_watcher.h"

#include <SDL_events.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "machine/monitor_bell.h"

namespace pq {
namespace {

// After an event the watcher lets a frame pass before it looks again: a program that paints a
// poster pixel by pixel wakes the window at the frame rate, not at every pixel, while the first
// change after a quiet spell is posted at once.
constexpr std::chrono::microseconds kFrame{16'667};
// Without a pidfd (a kernel older than 5.3) or an eventfd the chain is looked at this often.
constexpr int kChainLookMs = 250;

}  // namespace

MachineWatcher::MachineWatcher(MachineState& machine, pid_t chain, uint32_t event_type)
    : machine_(machine),
      chain_(chain),
      event_type_(event_type),
      stop_fd_(eventfd(0, EFD_CLOEXEC)),
      machine_thread_([this] { watch_machine(); }),
      chain_thread_([this] { watch_chain(); }) {}

MachineWatcher::~MachineWatcher() {
  stopping_.store(true);
  ring_monitor(machine_);
  if (stop_fd_ >= 0) {
    const uint64_t one = 1;
    ssize_t ignored = write(stop_fd_, &one, sizeof one);
    (void)ignored;
  }
  machine_thread_.join();
  chain_thread_.join();
  if (stop_fd_ >= 0) close(stop_fd_);
}

MachineWatcher::Look MachineWatcher::look() const {
  return Look{machine_.video.generation.load(), machine_.speaker.serial.load(), chain_ended_.load()};
}

void MachineWatcher::watch_machine() {
  Look seen = look();
  while (!stopping_.load()) {
    sleep_until_rung(machine_, [&] { return stopping_.load() || look() != seen; });
    const Look now = look();
    if (stopping_.load() || now == seen) continue;
    seen = now;
    post();
    std::this_thread::sleep_for(kFrame);
  }
}

void MachineWatcher::post() {
  if (posted_.exchange(true)) return;  // the loop has not taken the last one: it will see this too
  SDL_Event event{};
  event.type = event_type_;
  if (SDL_PushEvent(&event) < 1) posted_.store(false);
}

void MachineWatcher::watch_chain() {
  // A pidfd turns readable when the process ends; it does not reap it, which the loop's own
  // ProgramChain does when it reads the status.
  const int chain_fd = static_cast<int>(syscall(SYS_pidfd_open, chain_, 0));
  pollfd waits[2] = {{stop_fd_, POLLIN, 0}, {chain_fd, POLLIN, 0}};
  const int timeout_ms = chain_fd >= 0 && stop_fd_ >= 0 ? -1 : kChainLookMs;
  while (!stopping_.load() && !chain_has_ended()) poll(waits, 2, timeout_ms);
  if (chain_fd >= 0) close(chain_fd);
  if (stopping_.load()) return;
  chain_ended_.store(true);
  ring_monitor(machine_);
}

bool MachineWatcher::chain_has_ended() const {
  // WNOWAIT: the loop's own ProgramChain reaps the chain and reads its status.
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(chain_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD;  // already reaped
  }
  return info.si_pid == chain_;
}

}  // namespace pq
