#pragma once
// Wakes the window's event loop when the machine needs it: the picture changed, the speaker
// started or stopped a tone, or the program chain ended. The machine lives in shared memory,
// which sends no events, so a small thread sleeps on the machine's monitor bell and posts one SDL
// event at a time, and another sleeps until the chain's process ends; the window itself sleeps
// in SDL's event wait. A suite that waits for a key wakes none of them.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "machine/machine_state.h"
#include "monitor/machine_news.h"

namespace pq {

class MachineWatcher {
 public:
  // `event_type` is the SDL event posted; `chain` the pid whose end is news; `more_news` a value
  // of the window's own that is news when it changes (whoever changes it rings the machine's
  // monitor bell after).
  MachineWatcher(MachineState& machine, pid_t chain, uint32_t event_type,
                 std::function<uint32_t()> more_news = [] { return 0u; });
  ~MachineWatcher();
  MachineWatcher(const MachineWatcher&) = delete;
  MachineWatcher& operator=(const MachineWatcher&) = delete;

  // The loop has taken the event: the next change posts another.
  void event_taken() { posted_.store(false); }

 private:
  void watch_machine(MachineLook first);
  uint32_t own_news() const;
  void watch_chain();
  bool chain_has_ended() const;
  void post();

  MachineState& machine_;
  pid_t chain_;
  uint32_t event_type_;
  std::function<uint32_t()> more_news_;
  std::atomic<bool> posted_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> chain_ended_{false};
  int stop_fd_ = -1;  // an eventfd that ends the chain thread's wait when the watcher stops
  std::thread machine_thread_;
  std::thread chain_thread_;
};

}  // namespace pq
