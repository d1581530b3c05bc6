#pragma once
// The program loader of the virtual PC: where DOS would load an executable into the memory of
// the running program, the host replaces the process with it, so the chain of programs keeps one
// process and the machine it has inherited.

#include <functional>
#include <string>
#include <vector>

namespace pq {

// What takes over the process: the host path of the executable, its arguments (the first names
// the executable) and its environment.
struct ProgramImage {
  std::string path;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};

// Replaces the running process with the image. Comes back only when that failed.
using ProgramLoader = std::function<void(const ProgramImage&)>;

// Whether the host can start the file at all: an ordinary file that we may execute and whose
// first bytes are those of an ELF executable or a "#!" script. Reads the header only.
bool is_startable(const std::string& path);

// The loader of a real start: execve with the image's arguments and environment.
void execute_image(const ProgramImage& image);

// This process's environment as it stands now.
std::vector<std::string> current_environment();

}  // namespace pq
