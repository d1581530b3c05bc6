// The console operations that the programs call in long runs: a poster's pixels one by one, the
// key poll in a key loop, and rows of text that scroll.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/figure_table.h"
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
BENCHMARK(BM_PosterPixels)->Unit(benchmark::kMillisecond);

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

// What each benchmark's rows in the table say.
struct RowText {
  const char* figure;
  const char* unit;
  double per_nanosecond;  // the unit's size in ns
};

const std::map<std::string, RowText>& row_texts() {
  static const std::map<std::string, RowText> texts{
      {"BM_PosterPixels", {"console: 320 x 200 pixels painted, then read back", " ms", 1e6}},
      {"BM_PollWaitingKey", {"console: a waiting key put in and polled", " us", 1e3}},
      {"BM_ScrollingRows/0", {"console: a full row written, scrolling 80-column text", " us", 1e3}},
      {"BM_ScrollingRows/2", {"console: a full row written, scrolling 640 x 200 pixels", " us", 1e3}},
  };
  return texts;
}

// Collects the time of every repetition and prints one row per benchmark.
class RowReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // Per iteration in ns, whatever unit the benchmark reports in.
      const double ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      samples_[run.run_name.str()].push_back(ns);
    }
  }
  void Finalize() override {
    for (auto& [name, ns] : samples_) {
      auto text = row_texts().find(name);
      if (text == row_texts().end()) continue;
      std::vector<double> in_unit;
      for (double value : ns) in_unit.push_back(value / text->second.per_nanosecond);
      bench::print_row(text->second.figure, in_unit, text->second.unit, "", "");
    }
  }

 private:
  std::map<std::string, std::vector<double>> samples_;
};

}  // namespace
}  // namespace pq

// With --rows: five repetitions of each, reported as rows of bench/run's table; otherwise Google
// Benchmark's own report.
int main(int argc, char** argv) {
  bool rows = argc > 1 && std::string(argv[1]) == "--rows";
  std::vector<char*> arguments(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  if (rows) arguments[1] = repetitions.data();
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  if (rows) {
    pq::RowReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
