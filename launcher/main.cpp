#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/suite_layout.h"
#include "launcher/launcher.h"
#include "launcher/monitor_choice.h"
#include "launcher/monitors_hand_over.h"
#include "launcher/standard_descriptors.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, which finds the PDF printouts' font, loses a few hundred bytes of its
// configuration once per process while it parses it; a sanitized build reports that leak as the
// launcher's own at its end.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Standard error is the launcher's own words; the count of suppressed leaks is not among them.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
  pq::open_closed_standard_descriptors();
  try {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
#ifdef PQ_HANDS_RUNS_OVER
    if (std::optional<int> answered = pq::answer_from_command_line(arguments)) return *answered;
    // Found from this file only, never from the current folder or the environment.
    const std::optional<std::filesystem::path> own = pq::own_executable();
    if (!own) {
      std::fprintf(stderr, "pixelquilter: cannot tell where its own file is (/proc/self/exe), "
                           "so neither where the rest of it is\n");
      return 1;
    }
    switch (pq::part_for_run(arguments, pq::this_start_place())) {
      case pq::LauncherPart::monitors: return pq::hand_over_to(own->string(), pq::kMonitorsLauncherName, argv);
      case pq::LauncherPart::headless: return pq::run_launcher(arguments);
      case pq::LauncherPart::none: break;
    }
    std::fprintf(stderr, "pixelquilter: %s\n", pq::kNothingCanShow);
    return pq::kUsageStatus;
#else
    return pq::run_launcher(arguments);
#endif
  } catch (const std::filesystem::filesystem_error& failure) {
    // The launcher checks its folders with error codes; this only keeps a check it lacks from
    // ending in an abort.
    std::fprintf(stderr, "pixelquilter: %s: %s\n", failure.path1().c_str(),
                 failure.code().message().c_str());
    return pq::kUsageStatus;
  }
}
