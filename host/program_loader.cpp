#include "host/program_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace pq {

namespace {

std::vector<char*> as_argv(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

bool has_executable_header(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char header[4] = {};
  const ssize_t got = ::read(fd, header, sizeof header);
  ::close(fd);
  if (got >= 4 && std::memcmp(header, "\x7f" "ELF", 4) == 0) return true;
  return got >= 2 && header[0] == '#' && header[1] == '!';
}

}  // namespace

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
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  return environment;
}

}  // namespace pq
