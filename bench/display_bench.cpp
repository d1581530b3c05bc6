// The displayer drawing posters of growing size: the time per character should stay the same
// and the process's peak memory should not grow with the file, since the file is read one line
// at a time and nothing of it is kept.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/display_program.h"
#include "machine/keyboard_buffer.h"
#include "machine/machine.h"
#include "monitor/pc_keyboard.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

constexpr int kLineLength = 200;

// A poster of `lines` rows of stars and blanks, written a line at a time.
void write_poster(const fs::path& path, int lines) {
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (int x = 0; x < kLineLength; ++x) line += (x % 3 == 0) ? ' ' : '*';
  line += "\r\n";
  for (int i = 0; i < lines; ++i) out << line;
}

long peak_rss_kilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct PictureDone {};

// Types BIG, Enter and 1, one key per wait; the wait for the space bar after the drawing ends
// the run.
void draw_once(Console& console) {
  std::vector<Keystroke> keys;
  for (char c : std::string("BIG\r1")) keys.push_back(keystroke_for_character(static_cast<uint8_t>(c)));
  size_t next = 0;
  console.set_idle_wait([&] {
    if (next == keys.size()) throw PictureDone{};
    put_key(console.machine(), keys[next++]);
  });
  try {
    run_program(console, display::make_display);
  } catch (const PictureDone&) {
  }
}

void BM_DrawPoster(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const fs::path folder = fs::temp_directory_path() / ("pq-display-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  write_poster(folder / "BIG.PIC", lines);

  auto machine = make_private_machine();
  Console console(*machine);
  console.open_console();
  for (auto _ : state) {
    draw_once(console);
    console.close_files();
  }
  state.SetItemsProcessed(state.iterations() * lines * kLineLength);
  state.counters["peak_rss_kB"] = static_cast<double>(peak_rss_kilobytes());

  fs::current_path(previous);
  fs::remove_all(folder);
}
BENCHMARK(BM_DrawPoster)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pq
