#include "host/standalone.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/dos_names.h"
#include "machine/machine.h"
#include "machine/shared_machine.h"
#include "host/suite_layout.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// Set when a program has started over through the launcher, and inherited down the chain from
// then on: a program that finds it never does so again, so that a launcher whose machine cannot
// be attached is not started in an endless loop.
constexpr const char* kStartedOverVariable = "PIXELQUILTER_STARTED_OVER";

// Whether the folder the user started the program from holds the program under its DOS name:
// then that folder is the drive the user meant.
bool current_folder_holds(const std::string& program_name) {
  std::optional<DosName> name = parse_program_name(program_name);
  return name && find_in_folder(".", *name).has_value();
}

void tell_how_to_start(const std::string& program, const std::string& what_happened) {
  std::fprintf(stderr,
               "%s: %s\n"
               "%s runs on the machine that the launcher makes. Start the suite with the launcher\n"
               "%s, installed with the programs (%s --help tells how).\n",
               program.c_str(), what_happened.c_str(), program.c_str(), kLauncherName,
               kLauncherName);
}

// Started straight from a shell: the program starts over as the launcher's first program, with
// the launcher's defaults, so that it has a monitor and its sibling programs. Returns only when
// that cannot be done, with what went wrong.
std::string start_over_through_launcher(const std::optional<fs::path>& executable) {
  if (!executable) return "cannot find its own executable";
  fs::path launcher = launcher_of_program(*executable);
  if (access(launcher.c_str(), X_OK) != 0) {
    return "found no launcher at " + launcher.string() + ": " + std::strerror(errno);
  }
  std::string program = executable->filename().string();
  std::vector<std::string> arguments{launcher.string()};
  if (current_folder_holds(program)) {
    arguments.insert(arguments.end(), {"--dir", "."});
  }
  arguments.push_back(program);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  setenv(kStartedOverVariable, "1", 1);
  execv(launcher.c_str(), argv.data());
  int failure = errno;
  unsetenv(kStartedOverVariable);
  return "cannot start the launcher " + launcher.string() + ": " + std::strerror(failure);
}

}  // namespace

MachineState* machine_for_this_program(int argc, char** argv) {
  // It lives until the process ends or is replaced; the descriptor stays open for the next
  // program of the chain.
  static std::optional<SharedMachine> shared;
  if (shared) return &shared->state();
  shared = SharedMachine::attach_inherited();
  if (shared) return &shared->state();

  // No machine, or a descriptor that is none (stale, or not ours): as if started from a shell.
  // A program that has started over once never does it again, so that a launcher whose machine
  // cannot be attached is not started in an endless loop.
  std::optional<fs::path> executable = own_executable();
  std::string program = executable ? executable->filename().string()
                                   : argc > 0 ? fs::path(argv[0]).filename().string() : "";
  if (std::getenv(kStartedOverVariable)) {
    tell_how_to_start(program, std::string("the launcher it started over with gave it no machine (") +
                                   kMachineFdVariable + " names none)");
  } else {
    tell_how_to_start(program, start_over_through_launcher(executable));
  }
  return nullptr;
}

}  // namespace pq
