// start_program: every check that can fail is made while the caller still runs, so that a failed
// start is an ordinary error of the calling line; only then is the caller shut down and replaced.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "console/console_error.h"
#include "console/control_flow.h"
#include "console/program_control.h"
#include "console/screen.h"
#include "host/dos_names.h"

namespace pq {

namespace {

// After the shutdown there is no program left to go back to; this is all that remains.
constexpr int kFailedLoadStatus = 1;

// The current directory of the virtual disk is the process's current directory.
std::string current_folder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string(".") : folder.string();
}

}  // namespace

void ProgramControl::start_program(const Text& name) {
  const auto dos_name = parse_program_name(name.bytes());
  if (!dos_name) raise_error(kBadFileNumber);
  const auto path = find_in_folder(current_folder(), *dos_name);
  if (!path) raise_error(kFileNotFound);
  // The host's counterpart of an image that does not fit into memory: a file it cannot start,
  // and any that is none of the suite's own programs, whatever the host could make of it.
  const std::optional<std::string> program = recogniser_(*path);
  if (!program) {
    // The screen shows only the error the program makes of it; the person learns why here.
    std::fprintf(stderr,
                 "pixelquilter: %s is none of the suite's programs (a link to them or a copy of "
                 "them), so it is not started\n",
                 path->c_str());
    raise_error(kOutOfMemory);
  }
  const ProgramImage image = image_for(*program);

  shut_down_for_start();
  loader_(image);

  screen_.end_line();
  screen_.print_text("Error in EXE file", ItemEnd::line_end);
  throw ExitRequest{kFailedLoadStatus};
}

ProgramImage ProgramControl::image_for(const std::string& path) const {
  ProgramImage image{path, arguments_, current_environment()};
  if (image.arguments.empty()) {
    image.arguments.push_back(path);
  } else {
    image.arguments.front() = path;
  }
  return image;
}

void ProgramControl::shut_down_for_start() {
  close_open_files();
  screen_.end_line();
  shut_down_devices();
  screen_.close_console(false);
}

}  // namespace pq
