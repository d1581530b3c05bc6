#pragma once
// What a monitor that shows the machine waits for: the picture's generation or the speaker's
// serial has moved (or news of the monitor's own, such as the chain's end). One loop, run on a
// thread of the monitor's, sleeps on the machine's monitor bell until then and tells the monitor
// once; a waiting suite wakes it never.

#include <atomic>
#include <cstdint>
#include <functional>

#include "machine/machine_state.h"

namespace pq {

// What the monitor has been told of. The monitor takes the first look itself, before its
// watcher thread starts: on a busy machine the thread may first run after a program has drawn
// its whole screen and sits waiting for a key, and a watcher that took that screen as its start
// would never tell of it.
struct MachineLook {
  uint32_t generation = 0;
  uint32_t serial = 0;
  uint32_t own = 0;
  bool operator==(const MachineLook&) const = default;
};

MachineLook look_at_machine(const MachineState& machine, uint32_t own_news = 0);

// Watches from the look `seen` until `stopping` is set (set it, then `ring_monitor`). `own_news` gives a value of the
// monitor's own that is news when it changes (0 when there is none); whoever changes it rings
// the bell after. `tell` is called once for every change seen; after it a frame (1/60 s) passes
// before the next look, so a program that paints a poster pixel by pixel is told at the frame
// rate, not at every pixel, while the first change after a quiet spell is told at once; the
// pause ends early when the program begins to wait for a key, its screen drawn.
void watch_machine_news(MachineState& machine, MachineLook seen,
                        const std::atomic<bool>& stopping,
                        const std::function<uint32_t()>& own_news,
                        const std::function<void()>& tell);

}  // namespace pq
