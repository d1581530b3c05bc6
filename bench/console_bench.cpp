// The console operations that the programs call in long runs: a poster's pixels one by one, the
// key poll in a key loop, and rows of text that scroll.
#include <benchmark/benchmark.h>

#include "console/screen.h"
#include "machine/keyboard_buffer.h"
#include "machine/machine.h"

namespace pq {
namespace {

// A whole 320 x 200 poster painted and read back pixel by pixel, as the editor's load and save
// and the displayer's drawing do.
void BM_PosterPixels(benchmark::State& state) {
  auto machine = make_private_machine();
  Screen screen(*machine);
  screen.open_console();
  screen.set_screen_mode(1);
  for (auto _ : state) {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if ((x ^ y) & 1) screen.set_pixel(x, y);
        else screen.clear_pixel(x, y);
      }
    }
    int white = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) white += screen.pixel_at(x, y) != 0;
    }
    benchmark::DoNotOptimize(white);
  }
  state.SetItemsProcessed(state.iterations() * 2 * 320 * 200);
}
BENCHMARK(BM_PosterPixels);

// A key that is waiting comes back at once.
void BM_PollWaitingKey(benchmark::State& state) {
  auto machine = make_private_machine();
  Screen screen(*machine);
  screen.open_console();
  for (auto _ : state) {
    put_key(*machine, Keystroke{'6', 7});
    benchmark::DoNotOptimize(screen.poll_key());
  }
}
BENCHMARK(BM_PollWaitingKey);

// Full rows written at the bottom of the screen, each of which scrolls it, in text and in the
// 640-pixel mode.
void BM_ScrollingRows(benchmark::State& state) {
  auto machine = make_private_machine();
  Screen screen(*machine);
  screen.open_console();
  screen.set_screen_mode(static_cast<int>(state.range(0)));
  Text row = repeat_char(80, 205);
  screen.move_cursor(24, 1);
  for (auto _ : state) screen.print_text(row, ItemEnd::stay);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollingRows)->Arg(0)->Arg(2);

}  // namespace
}  // namespace pq
