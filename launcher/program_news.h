#pragma once
// The launcher's side of the programs' news for the person (console/person_news.h): a thread
// asleep on the machine's news word posts each new text on the notice board, where the window
// and the terminal show it.

#include <atomic>
#include <thread>

#include "machine/machine_state.h"
#include "monitor/notice_board.h"

namespace pq {

// A rescue is worth a longer look than a print's news: the window keeps the screen of the
// programs' end until a key, and the person should read where the drawing went.
inline constexpr int64_t kProgramNewsShownNs = 60'000'000'000;

class ProgramNewsRelay {
 public:
  ProgramNewsRelay(MachineState& machine, NoticeBoard& notices);
  // Relays the news after `told`, the news word read before any program ran, so that a relay
  // started after the programs misses none of theirs.
  ProgramNewsRelay(MachineState& machine, NoticeBoard& notices, uint32_t told);
  // Stops the thread: the stop is set first and then the word bumped, and the thread reads the
  // word before it looks at the stop, so it never sleeps through it.
  ~ProgramNewsRelay();
  ProgramNewsRelay(const ProgramNewsRelay&) = delete;
  ProgramNewsRelay& operator=(const ProgramNewsRelay&) = delete;

 private:
  void relay();

  MachineState& machine_;
  NoticeBoard& notices_;
  std::atomic<bool> stopping_{false};
  // Read before any program runs: no news is missed however late the thread first looks.
  uint32_t told_;
  std::thread thread_;
};

}  // namespace pq
