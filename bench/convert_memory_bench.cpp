// The converter on great pictures, as the real pixelquilter-convert: its peak resident memory
// (getrusage through wait4) and wall time, against the same for a small picture in the same run.
//
//   to-poster of a 10 000 x 10 000 PNG and of a 10 000 x 10 000 JPEG, against 100 x 100 ones
//   to-png of a full 133 x 200 poster at 64 x 64 pixels a block, against 1 x 1

#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/figure_table.h"

namespace {

namespace fs = std::filesystem;
using namespace pq::bench;
using Clock = std::chrono::steady_clock;

constexpr const char* kFigures =
    "converter: peak memory and time of to-poster on 10000 x 10000 PNG and JPEG, to-png at 64 x 64 a block";
constexpr int kSamples = 5;

struct Sample {
  bool done = false;
  double megabytes = 0;
  double seconds = 0;
};

Sample convert(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), PQ_CONVERT);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss / 1024.0, seconds};
}

// A grey picture of diagonal stripes, row by row, so the benchmark itself holds no picture.
unsigned char stripe(int x, int y) { return ((x + y) / 100) % 2 ? 255 : 0; }

bool write_png(const fs::path& path, int side) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) row[static_cast<size_t>(x)] = stripe(x, y);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

bool write_jpeg(const fs::path& path, int side) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = info.image_height = static_cast<JDIMENSION>(side);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(side));
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < side; ++x) row[static_cast<size_t>(x)] = stripe(x, static_cast<int>(info.next_scanline));
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

struct Series {
  std::vector<double> megabytes, seconds;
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
  if (!convert({"to-poster", at("large.png"), at("FULL.PIC"), "--any-name"}).done) {
    print_missing("converter: peak memory", "the converter failed", "flat");
    return 1;
  }
  Series png_large, png_small, jpeg_large, jpeg_small, block_large, block_small;
  bool all = true;
  for (int i = 0; i < kSamples && all; ++i) {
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
  const fs::path folder = fs::temp_directory_path() / ("pq_convert_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const int status = measure(folder);
  fs::remove_all(folder);
  return status;
}
