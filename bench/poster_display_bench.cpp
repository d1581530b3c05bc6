// The displayer drawing a large poster file, as the real PQSHOW.EXE on a shared machine, driven
// by keys one per wait.
//
//   throughput:  a 100 MB poster read and drawn to its end, as a share of the throughput of
//                `wc -l` on the same file in the same round, the median of interleaved rounds
//                (target: at least 0.05)
//   memory:      the displayer's peak resident memory with a 1 MB and a 100 MB poster (it
//                should not grow with the file)

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figure_table.h"
#include "bench/process_cpu.h"
#include "bench/program_on_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace pq::bench;
using Clock = std::chrono::steady_clock;

constexpr const char* kFigures = "displayer: 100 MB poster against wc -l, peak memory at 1 and 100 MB";
constexpr int kSamples = 7;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A poster of rows of `width` blocks `rows` long.
void write_poster(const fs::path& path, int width, int64_t rows) {
  std::ofstream out(path, std::ios::binary);
  std::string line;
  for (int x = 0; x < width; ++x) line += (x % 3 == 0) ? ' ' : '*';
  line += "\r\n";
  for (int64_t i = 0; i < rows; ++i) out << line;
  out << '\x1a';
}

// Seconds `wc -l` takes over `file`.
double wc_seconds(const fs::path& file) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    execlp("wc", "wc", "-l", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
  return seconds_since(start);
}

struct Drawing {
  double seconds = -1;
  double peak_rss_mb = -1;
};

// The displayer shows `name` upright: from the direction key to its wait for the space bar.
Drawing draw(const fs::path& drive, const std::string& name) {
  ProgramOnMachine display(PQ_PQSHOW_EXE, drive);
  Drawing drawing;
  if (!display.waiting() || !display.type(name) || !display.type('\r')) return drawing;
  const auto start = Clock::now();
  if (!display.type('1')) return drawing;
  drawing.seconds = seconds_since(start);
  drawing.peak_rss_mb = display.peak_rss_mb();
  return drawing;
}

int measure_display(const fs::path& drive) {
  constexpr int kWidth = 200;
  const int64_t line_bytes = kWidth + 2;
  write_poster(drive / "SMALL.PIC", kWidth, (1 << 20) / line_bytes);
  write_poster(drive / "LARGE.PIC", kWidth, (100LL << 20) / line_bytes);
  const double large_mb = static_cast<double>(fs::file_size(drive / "LARGE.PIC")) / (1 << 20);
  std::vector<double> ratios, throughput, wc_throughput, small_rss, large_rss;
  for (int i = 0; i < kSamples; ++i) {
    const Drawing large = draw(drive, "LARGE");
    const Drawing small = draw(drive, "SMALL");
    const double wc = wc_seconds(drive / "LARGE.PIC");
    if (large.seconds <= 0 || small.seconds <= 0) break;
    throughput.push_back(large_mb / large.seconds);
    wc_throughput.push_back(large_mb / wc);
    ratios.push_back(wc / large.seconds);
    small_rss.push_back(small.peak_rss_mb);
    large_rss.push_back(large.peak_rss_mb);
  }
  if (ratios.empty()) {
    print_missing("displayer: 100 MB poster", "the displayer did not draw the poster", ">= 0.05 of wc -l");
    return 1;
  }
  print_row("displayer: 100 MB poster drawn, MB/s", throughput, " MB/s", "", "wc -l: " +
            shown(summarise(wc_throughput).median) + " MB/s");
  print_row("displayer: 100 MB poster drawn, throughput as a share of wc -l", ratios, "",
            ">= 0.05", "wc -l on the same file");
  print_row("displayer: peak memory drawing a 1 MB poster", small_rss, " MB", "flat", "");
  print_row("displayer: peak memory drawing a 100 MB poster", large_rss, " MB", "flat",
            "the 1 MB poster");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  const fs::path drive = fs::temp_directory_path() / ("pq_display_bench_" + std::to_string(getpid()));
  fs::create_directories(drive);
  const int status = measure_display(drive);
  fs::remove_all(drive);
  return status;
}
