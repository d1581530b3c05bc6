// The converter on great pictures, as the real pixelquilter-convert: its peak resident memory
// (getrusage through wait4) and wall time, against the same for a small picture in the same run.
//
//   to-poster of a 10 000 x 10 000 PNG and of a 10 000 x 10 000 JPEG, against 100 x 100 ones
//   to-png of a full 133 x 200 poster at 64 x 64 pixels a block, against 1 x 1

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "bench/figure_table.h"
#include "tests/convert/made_pictures.h"

namespace {

namespace fs = std::filesystem;
using namespace pq::bench;
using Clock = std::chrono::steady_clock;

constexpr const char* kFigures =
    "converter: peak memory and time of to-poster on 10000 x 10000 PNG and JPEG, to-png at 64 x 64 a block";
// With five samples the quartiles fall on whole places (0.25 * 4 = 1, 0.75 * 4 = 3), so the median
// is the third sorted value and the spread is the fourth less the second.
constexpr int kSamples = 5;

struct Sample {
  bool done = false;
  double megabytes = 0;
  double seconds = 0;
};

// Runs the converter once to its end. A failed fork or wait gives the default Sample, whose `done`
// is false; a non-zero exit or a death by signal gives `done` false too.
Sample convert(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), PQ_CONVERT);
  std::vector<char*> argv;
  // These pointers reach into `arguments`, so the vector must not change from here until execv.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    // Reached only when execv fails; 127 then makes the parent's `done` false, and _exit keeps the
    // child from flushing the parent's stdio buffers or going on with the benchmark.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // The fork is tested first because wait4 on -1 would wait for any child. The usage belongs to
  // this one child, where getrusage with RUSAGE_CHILDREN would give the largest of all so far.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Linux gives ru_maxrss in kilobytes, so 51200 becomes 50. It also counts the forked image
  // before execv, so memory this benchmark holds would raise the small figures.
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss / 1024.0, seconds};
}

// A grey picture of diagonal stripes, row by row, so the benchmark itself holds no picture.
unsigned char stripe(int x, int y) { return ((x + y) / 100) % 2 ? 255 : 0; }

// The row's length sets the width. In row 0, x from 0 to 99 is black and 100 to 199 white; each
// row down shifts the stripes one pixel left.
void stripe_row(int y, std::span<unsigned char> row) {
  for (size_t x = 0; x < row.size(); ++x) row[x] = stripe(static_cast<int>(x), y);
}

bool write_png(const fs::path& path, int side) {
  return pq::test::write_png_rows(path, side, side, PNG_COLOR_TYPE_GRAY, 8, stripe_row);
}

// At libjpeg's own default quality.
bool write_jpeg(const fs::path& path, int side) {
  return pq::test::write_jpeg_rows(path, side, side, JCS_GRAYSCALE, 75, stripe_row);
}

struct Series {
  std::vector<double> megabytes, seconds;
  // A failed run adds to neither vector, so both keep the same length and index i is the same run
  // in each.
  bool add(const Sample& sample) {
    if (!sample.done) return false;
    megabytes.push_back(sample.megabytes);
    seconds.push_back(sample.seconds);
    return true;
  }
};

// A figure of `large` against `small`: memory, its ratio, and time.
void report(const std::string& figure, const std::string& small_figure, const Series& large, const Series& small) {
  std::vector<double> ratios;
  // Pairs the runs of one round, so `small` needs at least as many samples as `large`; 12 MB
  // against 10 MB gives 1.2.
  for (size_t i = 0; i < large.megabytes.size(); ++i) ratios.push_back(large.megabytes[i] / small.megabytes[i]);
  const std::string reference = small_figure + ": " + shown(summarise(small.megabytes).median) + " MB, " +
                                shown(summarise(small.seconds).median * 1000) + " ms";
  print_row("converter: peak memory, " + figure, large.megabytes, " MB", "flat", reference);
  print_row("converter: peak memory, " + figure + ", as a share of " + small_figure, ratios, "", "< 2", "");
  std::vector<double> milliseconds;
  for (double seconds : large.seconds) milliseconds.push_back(seconds * 1000);
  print_row("converter: time, " + figure, milliseconds, " ms", "", "");
}

int measure(const fs::path& folder) {
  const auto at = [&](const char* name) { return (folder / name).string(); };
  if (!write_png(at("large.png"), 10000) || !write_png(at("small.png"), 100) || !write_jpeg(at("large.jpg"), 10000) ||
      !write_jpeg(at("small.jpg"), 100)) {
    print_missing("converter: peak memory", "the pictures could not be made", "flat");
    return 1;
  }
  // Makes the poster that both to-png series read, so it must come before the rounds; this run is
  // not sampled.
  if (!convert({"to-poster", at("large.png"), at("FULL.PIC"), "--any-name"}).done) {
    print_missing("converter: peak memory", "the converter failed", "flat");
    return 1;
  }
  Series png_large, png_small, jpeg_large, jpeg_small, block_large, block_small;
  bool all = true;
  for (int i = 0; i < kSamples && all; ++i) {
    // Each round takes one sample of every series, and the && chain stops at the first failure,
    // which also ends the loop.
    all = png_large.add(convert({"to-poster", at("large.png"), at("OUT.PIC")})) &&
          png_small.add(convert({"to-poster", at("small.png"), at("OUT.PIC")})) &&
          jpeg_large.add(convert({"to-poster", at("large.jpg"), at("OUT.PIC")})) &&
          jpeg_small.add(convert({"to-poster", at("small.jpg"), at("OUT.PIC")})) &&
          block_large.add(convert({"to-png", at("FULL.PIC"), at("out.png"), "--block", "64"})) &&
          block_small.add(convert({"to-png", at("FULL.PIC"), at("out.png"), "--block", "1"}));
  }
  if (!all) {
    print_missing("converter: peak memory", "a conversion failed", "flat");
    return 1;
  }
  report("to-poster of a 10000 x 10000 PNG", "100 x 100", png_large, png_small);
  report("to-poster of a 10000 x 10000 JPEG", "100 x 100", jpeg_large, jpeg_small);
  report("to-png of a 133 x 200 poster, 64 x 64 a block", "1 x 1 a block", block_large, block_small);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  // The process id keeps the folders of benchmarks running at once apart.
  const fs::path folder = fs::temp_directory_path() / ("pq_convert_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  // The status is held so that the folder, with its large pictures, is removed after a failed
  // measurement too.
  const int status = measure(folder);
  fs::remove_all(folder);
  return status;
}
