#include "monitor/machine_news.h"

#include <chrono>

#include "machine/keyboard_buffer.h"
#include "machine/monitor_bell.h"

namespace pq {
namespace {

constexpr std::chrono::microseconds kFrame{16'667};

}  // namespace

MachineLook look_at_machine(const MachineState& machine, uint32_t own_news) {
  return MachineLook{machine.video.generation.load(), machine.speaker.serial.load(), own_news};
}

void watch_machine_news(MachineState& machine, MachineLook seen,
                        const std::atomic<bool>& stopping,
                        const std::function<uint32_t()>& own_news,
                        const std::function<void()>& tell) {
  auto look = [&] { return look_at_machine(machine, own_news()); };
  while (!stopping.load()) {
    sleep_until_rung(machine, [&] { return stopping.load() || look() != seen; });
    const MachineLook now = look();
    if (stopping.load() || now == seen) continue;
    seen = now;
    // A program draws its screen in a burst and then waits for a key, so a wait that begins
    // during the pause means the screen is whole: it is looked at then, not a frame later.
    const uint32_t waits = machine.keyboard.waits.load();
    tell();
    wait_for_program_wait(machine, waits, kFrame);
  }
}

}  // namespace pq
