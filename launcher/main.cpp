#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/standard_descriptors.h"

int main(int argc, char** argv) {
  pq::open_closed_standard_descriptors();
  try {
    return pq::run_launcher(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::filesystem::filesystem_error& failure) {
    // The launcher checks its folders with error codes; this only keeps a check it lacks from
    // ending in an abort.
    std::fprintf(stderr, "pixelquilter: %s: %s\n", failure.path1().c_str(),
                 failure.code().message().c_str());
    return pq::kUsageStatus;
  }
}
