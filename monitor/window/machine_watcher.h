#pragma once
// Wakes the window's event loop when the machine needs it: the picture changed, the speaker
// started or stopped a tone, or the program chain ended. The machine lives in shared memory,
// which sends no events, so a small thread watches it and posts one SDL event at a time; the
// window itself then sleeps in SDL's event wait and costs nothing while the suite waits.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "machine/machine_state.h"

namespace pq {

class MachineWatcher {
 public:
  // `event_type` is the SDL event posted; `chain` the pid whose end is news.
  MachineWatcher(MachineState& machine, pid_t chain, uint32_t event_type);
  ~MachineWatcher();
  MachineWatcher(const MachineWatcher&) = delete;
  MachineWatcher& operator=(const MachineWatcher&) = delete;

  // The loop has taken the event: the next change posts another.
  void event_taken() { posted_.store(false); }

 private:
  void watch();
  bool chain_has_ended() const;

  MachineState& machine_;
  pid_t chain_;
  uint32_t event_type_;
  std::atomic<bool> posted_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace pq
