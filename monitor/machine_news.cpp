#include "monitor/machine_news.h"

#include <chrono>
#include <thread>

#include "machine/monitor_bell.h"

namespace pq {
namespace {

constexpr std::chrono::microseconds kFrame{16'667};

struct Look {
  uint32_t generation = 0;
  uint32_t serial = 0;
  uint32_t own = 0;
  bool operator==(const Look&) const = default;
};

}  // namespace

void watch_machine_news(MachineState& machine, const std::atomic<bool>& stopping,
                        const std::function<uint32_t()>& own_news,
                        const std::function<void()>& tell) {
  auto look = [&] {
    return Look{machine.video.generation.load(), machine.speaker.serial.load(), own_news()};
  };
  Look seen = look();
  while (!stopping.load()) {
    sleep_until_rung(machine, [&] { return stopping.load() || look() != seen; });
    const Look now = look();
    if (stopping.load() || now == seen) continue;
    seen = now;
    tell();
    std::this_thread::sleep_for(kFrame);
  }
}

}  // namespace pq
