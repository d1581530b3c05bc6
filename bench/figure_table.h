#pragma once
// The one table every benchmark reports into: one row per figure, with the median of its
// samples, their spread (the interquartile range), the target and what it is measured against.
// bench/run prints the table's head once and every benchmark's rows under it.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace pq::bench {

struct Summary {
  double median = 0;
  double spread = 0;  // third quartile less first quartile
};

inline Summary summarise(std::vector<double> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end());
  auto at = [&](double fraction) {
    const double place = fraction * static_cast<double>(samples.size() - 1);
    const size_t below = static_cast<size_t>(place);
    const size_t above = std::min(below + 1, samples.size() - 1);
    const double share = place - static_cast<double>(below);
    return samples[below] * (1 - share) + samples[above] * share;
  };
  return Summary{at(0.5), at(0.75) - at(0.25)};
}

// A number with as many digits as it needs to be read: 0.0042, 0.31, 12.5, 240.
inline std::string shown(double value) {
  char text[32];
  const double size = value < 0 ? -value : value;
  const char* format = size == 0 ? "%.0f" : size < 0.01 ? "%.4f" : size < 1 ? "%.3f" : size < 100 ? "%.2f" : "%.0f";
  std::snprintf(text, sizeof text, format, value);
  return text;
}

inline void print_head() {
  std::printf("| figure | median | spread | target | reference |\n");
  std::printf("|---|---|---|---|---|\n");
}

// One row: `unit` follows the median and the spread ("%", " ms", " /s").
inline void print_row(const std::string& figure, const std::vector<double>& samples,
                      const std::string& unit, const std::string& target,
                      const std::string& reference) {
  const Summary summary = summarise(samples);
  std::printf("| %s | %s%s | %s%s | %s | %s |\n", figure.c_str(), shown(summary.median).c_str(),
              unit.c_str(), shown(summary.spread).c_str(), unit.c_str(), target.c_str(),
              reference.c_str());
  std::fflush(stdout);
}

// `--list` names a benchmark's figures and measures nothing, so the test suite can see that it
// starts; true when that was asked for and done.
inline bool only_listed(int argc, char** argv, const char* figures) {
  if (argc < 2 || std::string(argv[1]) != "--list") return false;
  std::printf("%s\n", figures);
  return true;
}

// A figure that could not be measured, and why.
inline void print_missing(const std::string& figure, const std::string& why,
                          const std::string& target) {
  std::printf("| %s | not measured: %s | | %s | |\n", figure.c_str(), why.c_str(), target.c_str());
  std::fflush(stdout);
}

}  // namespace pq::bench
