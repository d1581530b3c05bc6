#include "machine/standalone.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "machine/dos_names.h"
#include "machine/machine.h"
#include "machine/shared_machine.h"
#include "machine/suite_layout.h"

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

// Started straight from a shell: the program starts over as the launcher's first program, with
// the launcher's defaults, so that it has a monitor and its sibling programs. Returns only when
// there is no launcher to do that.
void start_over_through_launcher() {
  std::optional<fs::path> executable = own_executable();
  if (!executable) return;
  fs::path launcher = launcher_of_program(*executable);
  if (access(launcher.c_str(), X_OK) != 0) return;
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
  unsetenv(kStartedOverVariable);
}

}  // namespace

MachineState& machine_for_this_program(int, char**) {
  // Both live until the process ends or is replaced; the descriptor stays open for the next
  // program of the chain.
  static std::optional<SharedMachine> shared;
  static std::unique_ptr<MachineState> own;
  if (shared) return shared->state();
  if (own) return *own;

  shared = SharedMachine::attach_inherited();
  if (shared) return shared->state();
  // No machine, or a descriptor that is none (stale, or not ours): as if started from a shell.
  if (!std::getenv(kStartedOverVariable)) start_over_through_launcher();
  if (std::getenv(kMachineFdVariable)) {
    std::fprintf(stderr, "%s names no machine of this suite; the program runs on one of its own\n",
                 kMachineFdVariable);
  }
  own = make_private_machine();
  return *own;
}

}  // namespace pq
