#include "monitor/window/machine_watcher.h"

#include <SDL_events.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>

#include "machine/futex.h"

namespace pq {
namespace {

// The longest the watcher sleeps before it looks again; a program that wakes sleepers on the
// picture's generation ends the sleep at once.
constexpr std::chrono::microseconds kLookEvery{8000};

}  // namespace

MachineWatcher::MachineWatcher(MachineState& machine, pid_t chain, uint32_t event_type)
    : machine_(machine), chain_(chain), event_type_(event_type), thread_([this] { watch(); }) {}

MachineWatcher::~MachineWatcher() {
  stopping_.store(true);
  thread_.join();
}

bool MachineWatcher::chain_has_ended() const {
  // WNOWAIT: the loop's own ProgramChain reaps the chain and reads its status.
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(chain_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno == ECHILD;  // already reaped
  }
  return info.si_pid == chain_;
}

void MachineWatcher::watch() {
  uint32_t generation = machine_.video.generation.load();
  uint32_t serial = machine_.speaker.serial.load();
  bool ended = false;
  while (!stopping_.load()) {
    futex_wait(machine_.video.generation, generation, kLookEvery);
    const uint32_t now_generation = machine_.video.generation.load(std::memory_order_acquire);
    const uint32_t now_serial = machine_.speaker.serial.load(std::memory_order_acquire);
    const bool now_ended = ended || chain_has_ended();
    if (now_generation == generation && now_serial == serial && now_ended == ended) continue;
    generation = now_generation;
    serial = now_serial;
    ended = now_ended;
    if (posted_.exchange(true)) continue;
    SDL_Event event{};
    event.type = event_type_;
    if (SDL_PushEvent(&event) < 1) posted_.store(false);
  }
}

}  // namespace pq
