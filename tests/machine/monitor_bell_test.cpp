// The monitor's bell: a sleeping monitor wakes at the next ring, a ring that comes just before
// the sleep is never slept through, and a ring with nobody asleep changes nothing.
#include "machine/monitor_bell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "machine/machine.h"

namespace pq {
namespace {

void change_and_ring(MachineState& machine) {
  machine.video.generation.fetch_add(1);
  ring_monitor(machine);
}

TEST(MonitorBell, ARingWithNobodyAsleepLeavesTheBellDown) {
  auto machine = make_private_machine();
  change_and_ring(*machine);
  EXPECT_EQ(machine->monitor_sleeping.load(), 0u);
}

TEST(MonitorBell, NewsAlreadyThereIsNoSleep) {
  auto machine = make_private_machine();
  int looks = 0;
  sleep_until_rung(*machine, [&] { return ++looks > 0; });
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(machine->monitor_sleeping.load(), 0u) << "the bell is lowered again";
}

// Monitor and ringer in lock step: the ringer rings each round as soon as the monitor has seen
// the last, so the ring falls at any moment around the monitor's look and its sleep, and it is
// the only ring that can wake it. One ring slept through leaves the monitor asleep for good and
// hangs the test.
TEST(MonitorBell, NoRingIsSleptThrough) {
  auto machine = make_private_machine();
  constexpr uint32_t kRounds = 20000;
  std::atomic<uint32_t> seen_by_monitor{0};
  std::thread monitor([&] {
    for (uint32_t seen = 0; seen < kRounds;) {
      sleep_until_rung(*machine, [&] { return machine->video.generation.load() != seen; });
      seen = machine->video.generation.load();
      seen_by_monitor.store(seen);
    }
  });
  for (uint32_t round = 1; round <= kRounds; ++round) {
    change_and_ring(*machine);
    while (seen_by_monitor.load() != round) std::this_thread::yield();
  }
  monitor.join();
  EXPECT_EQ(seen_by_monitor.load(), kRounds);
}

}  // namespace
}  // namespace pq
