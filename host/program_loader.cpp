/*
 * Decides whether a file is one of the suite's own programs, and replaces the process with a given
 * image. program_of_this_suite passes the running executable's folder to suite_program_at, which
 * resolves links, tests that the file can start, and accepts a file of that folder or an identical
 * copy of one. The path it returns lies in the programs folder, even when a copy was asked about.
 * execute_image is a separate step and consults none of these checks.
 */
#include "host/program_loader.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <system_error>

#include "host/suite_layout.h"

extern char** environ;

namespace pq {

namespace {

std::vector<char*> as_argv(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  // The pointers borrow the strings' own storage, so `strings` must outlive the result and stay
  // unchanged.
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  // execve finds the end of each array by this null.
  pointers.push_back(nullptr);
  return pointers;
}

bool has_executable_header(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char header[4] = {};
  const ssize_t got = ::read(fd, header, sizeof header);
  ::close(fd);
  // The literal is split because "\x7fE" would read the E as another hex digit. A failed read
  // gives -1 and matches neither test.
  if (got >= 4 && std::memcmp(header, "\x7f" "ELF", 4) == 0) return true;
  return got >= 2 && header[0] == '#' && header[1] == '!';
}

namespace fs = std::filesystem;

std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Whether the two files hold the same bytes; sizes first, so another file costs one stat.
bool same_contents(const fs::path& a, const fs::path& b) {
  std::error_code failure;
  const auto size = fs::file_size(a, failure);
  if (failure || fs::file_size(b, failure) != size || failure) return false;
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  constexpr std::size_t kChunk = 64 * 1024;
  std::string one(kChunk, '\0'), other(kChunk, '\0');
  // A size of exactly 64 KB needs a second round: the first read fills the chunk without reaching
  // the end, the second gets 0 bytes and sets eof.
  while (first && second) {
    first.read(one.data(), kChunk);
    second.read(other.data(), kChunk);
    if (first.gcount() != second.gcount()) return false;
    if (!std::equal(one.begin(), one.begin() + first.gcount(), other.begin())) return false;
  }
  // A file that did not open or failed in reading has no eof set, and so counts as different.
  return first.eof() && second.eof();
}

// The path with every link resolved, as fs::canonical gives it, in three calls where canonical
// makes one for every part of the path: the kernel resolves the whole path as it opens it
// (O_PATH opens it for nothing else) and /proc/self/fd tells what it came to. Without /proc,
// canonical's own way.
std::optional<fs::path> resolved_path(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char target[PATH_MAX];
  const std::string opened = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(opened.c_str(), target, sizeof target);
  ::close(fd);
  // readlink adds no terminator and cuts a long target silently, so a completely filled buffer is
  // taken as cut and left to canonical.
  if (length > 0 && static_cast<size_t>(length) < sizeof target && target[0] == '/') {
    return fs::path(std::string(target, static_cast<size_t>(length)));
  }
  std::error_code failure;
  fs::path canonical = fs::canonical(path, failure);
  if (failure) return std::nullopt;
  return canonical;
}

}  // namespace

std::optional<fs::path> suite_program_at(const std::string& path, const fs::path& programs_folder) {
  const std::optional<fs::path> resolved_file = resolved_path(path);
  if (!resolved_file) return std::nullopt;
  const std::optional<fs::path> resolved_folder = resolved_path(programs_folder);
  if (!resolved_folder) return std::nullopt;
  const fs::path& file = *resolved_file;
  const fs::path& folder = *resolved_folder;
  std::error_code failure;
  if (!is_startable(file.string())) return std::nullopt;
  if (file.parent_path() == folder && file.extension() == ".EXE") return file;
  // A copy of a program of ours made with its drive name (any case) as the program's name.
  const fs::path original = folder / upper_case(fs::path(path).filename().string());
  // The byte comparison stands last, since it is the only test here that may read both files
  // whole.
  if (fs::is_regular_file(original, failure) && original.extension() == ".EXE" &&
      is_startable(original.string()) && same_contents(file, original)) {
    return original;
  }
  return std::nullopt;
}

bool is_suite_program(const std::string& path, const fs::path& programs_folder) {
  return suite_program_at(path, programs_folder).has_value();
}

std::optional<std::string> program_of_this_suite(const std::string& path) {
  const std::optional<fs::path> self = own_executable();
  if (!self) return std::nullopt;
  std::optional<fs::path> program = suite_program_at(path, self->parent_path());
  if (!program) return std::nullopt;
  return program->string();
}

bool is_startable(const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (::access(path.c_str(), X_OK) != 0) return false;
  return has_executable_header(path);
}

void execute_image(const ProgramImage& image) {
  std::vector<char*> argv = as_argv(image.arguments);
  std::vector<char*> envp = as_argv(image.environment);
  ::execve(image.path.c_str(), argv.data(), envp.data());
}

std::vector<std::string> current_environment() {
  std::vector<std::string> environment;
  // `environ` itself can be null, for example after clearenv, and then the result is empty.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  return environment;
}

}  // namespace pq
