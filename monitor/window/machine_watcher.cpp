#include "monitor/window/machine_watcher.h"

#include <SDL_events.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "machine/monitor_bell.h"
#include "monitor/machine_news.h"

namespace pq {
namespace {

// Without a pidfd (a kernel older than 5.3) or an eventfd the chain is looked at this often.
constexpr int kChainLookMs = 250;

}  // namespace

MachineWatcher::MachineWatcher(MachineState& machine, pid_t chain, uint32_t event_type,
                               std::function<uint32_t()> more_news)
    : machine_(machine),
      chain_(chain),
      event_type_(event_type),
      more_news_(std::move(more_news)),
      stop_fd_(eventfd(0, EFD_CLOEXEC)),
      machine_thread_([this, first = look_at_machine(machine, own_news())] { watch_machine(first); }),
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

uint32_t MachineWatcher::own_news() const {
  return (chain_ended_.load() ? 1u : 0u) | more_news_() << 1;
}

void MachineWatcher::watch_machine(MachineLook first) {
  watch_machine_news(machine_, first, stopping_, [this] { return own_news(); }, [this] { post(); });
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
