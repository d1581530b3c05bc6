#pragma once
// Starting the first program of the chain as the launcher's child, on the shared machine.

#include <filesystem>
#include <optional>
#include <string>

#include "monitor/program_chain.h"

namespace pq {

// The suite's program that the DOS program name `typed` in `drive` is, found as a program start
// finds it: the program in `programs_folder` that the drive's file links to or copies. Empty,
// with `error` saying why, when the name is no program name, no such file is there, or the file
// is none of the suite's programs.
std::optional<std::filesystem::path> find_first_program(
    const std::filesystem::path& drive, const std::string& typed,
    const std::filesystem::path& programs_folder, std::string* error);

// Runs `program` with `drive` as its current directory and the machine's descriptor named in
// its environment, as the leader of a process group of its own. The child is ended when the
// launcher dies, so that no program is left polling a keyboard that nobody feeds. With `output`
// (a descriptor, or -1) the programs write their standard output and error there and read
// nothing from standard input. Empty, with
// `error` set, when it cannot be started.
std::optional<ProgramChain> start_chain(const std::filesystem::path& program,
                                        const std::filesystem::path& drive, int machine_fd,
                                        int output, std::string* error);

}  // namespace pq
