// How fast the launcher starts and ends: `pixelquilter --version`, and a headless run of the
// menu to its end (the script "4", back to DOS), each against a bare fork and execve of
// /bin/true, in interleaved rounds so the machine's load falls on all of them alike.
//
//   --version:      the whole process, from fork to its status (target: under 1 ms)
//   headless menu:  the launcher, the menu drawn and ended, the launcher's end (target: under
//                   3 ms)
//   played out:     the same with an empty script, so that the launcher ends the menu that
//                   waits for a key, as most scripts end
//   libraries:      the shared libraries the command loads, beside those of the part it hands
//                   the runs that may show a window or a terminal to

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figure_table.h"
#include "bench/program_on_machine.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace pq::bench;
using Clock = std::chrono::steady_clock;

constexpr const char* kFigures = "launcher: --version and a headless menu run, against /bin/true";
constexpr int kRounds = 41;

// Milliseconds from fork to the status of `arguments`, its output on /dev/null; -1 when it
// failed.
double run_ms(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The shared libraries that the loader maps for `program`, as ldd lists them.
int libraries_of(const std::string& program) {
  const std::string command = "ldd '" + program + "' 2>/dev/null | grep -c '=>'";
  FILE* out = popen(command.c_str(), "r");
  int count = -1;
  if (out != nullptr) {
    if (std::fscanf(out, "%d", &count) != 1) count = -1;
    pclose(out);
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  const SuiteDrive drive("launcher_start_bench");
  const fs::path keys = drive.folder() / "keys.txt";
  const fs::path dumps = drive.folder() / "dumps";
  std::ofstream(keys) << "4";
  const fs::path no_keys = drive.folder() / "no-keys.txt";
  std::ofstream(no_keys) << "";
  std::vector<double> bare, version, headless, played_out;
  for (int i = 0; i < kRounds; ++i) {
    const double t = run_ms({"/bin/true"});
    const double v = run_ms({PQ_PIXELQUILTER_EXE, "--version"});
    const double h = run_ms({PQ_PIXELQUILTER_EXE, "--monitor", "headless", "--keys", keys.string(),
                             "--dump", dumps.string(), "--dir", drive.folder().string()});
    const double p = run_ms({PQ_PIXELQUILTER_EXE, "--monitor", "headless", "--keys", no_keys.string(),
                             "--dump", dumps.string(), "--dir", drive.folder().string()});
    if (t < 0 || v < 0 || h < 0 || p < 0) {
      print_missing("launcher: start", "a run failed", "< 1 ms");
      return 1;
    }
    bare.push_back(t);
    version.push_back(v);
    headless.push_back(h);
    played_out.push_back(p);
  }
  const std::string floor = "fork + execve of /bin/true: " + shown(summarise(bare).median) + " ms";
  print_row("launcher: pixelquilter --version, whole process", version, " ms", "< 1 ms", floor);
  print_row("launcher: headless run of the menu to its end", headless, " ms", "< 3 ms", floor);
  print_row("launcher: headless run of the menu played out, the launcher ending it", played_out, " ms", "",
            floor);
  const int libraries = libraries_of(PQ_PIXELQUILTER_EXE);
  print_row("launcher: shared libraries of pixelquilter", {static_cast<double>(libraries)}, "", "",
            "pixelquilter-monitors: " + std::to_string(libraries_of(PQ_PIXELQUILTER_MONITORS_EXE)));
  return 0;
}
