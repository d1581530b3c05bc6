#pragma once
// The program loader of the virtual PC: where DOS would load an executable into the memory of
// the running program, the host replaces the process with it, so the chain of programs keeps one
// process and the machine it has inherited.

#include <filesystem>
#include <functional>
#include <optional>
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

// Which host files a start may hand to the loader: for the file found in the drive, the file to
// run, or none when it must not run.
using ProgramRecogniser = std::function<std::optional<std::string>(const std::string& path)>;

// Whether the file at `path` is one of the suite's own programs, those built into
// `programs_folder`: links resolved, a DOS program (NAME.EXE) standing in that folder, or a copy,
// byte for byte, of the program of its own name there; and startable. A drive folder is anyone's:
// a file of it under a program's name that is none of ours must never run as the person.
bool is_suite_program(const std::string& path, const std::filesystem::path& programs_folder);

// The program of `programs_folder` that the file at `path` is, when it is one of the suite's
// programs: what a start runs, so that nothing in the drive can be swapped in between the look
// and the start.
std::optional<std::filesystem::path> suite_program_at(const std::string& path,
                                                      const std::filesystem::path& programs_folder);

// The same for a start made by a running suite program, whose own folder holds its programs.
std::optional<std::string> program_of_this_suite(const std::string& path);

// Whether the host can start the file at all: an ordinary file that we may execute and whose
// first bytes are those of an ELF executable or a "#!" script. Reads the header only.
bool is_startable(const std::string& path);

// The loader of a real start: execve with the image's arguments and environment.
void execute_image(const ProgramImage& image);

// This process's environment as it stands now.
std::vector<std::string> current_environment();

}  // namespace pq
