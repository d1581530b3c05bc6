/*
 * Makes uniquely named folders for tests and clears them away in destructors, and moves whole
 * files between strings and the disk. CurrentTempFolder also changes the current directory, which
 * belongs to the whole process, so such objects must end in the reverse order of their making.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pq::test {

namespace fs = std::filesystem;

fs::path make_scratch_folder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the chosen letters over the Xs in place, so `pattern` is the folder's real name
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  return pattern;
}

ScratchFolder::~ScratchFolder() {
  // The error code form doesn't throw for a file system error, which in a destructor would end the
  // program.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// previous_ is set before the change of directory, or there would be nothing to go back to.
CurrentTempFolder::CurrentTempFolder() : previous_(fs::current_path()), path_(make_scratch_folder()) {
  fs::current_path(path_);
}

CurrentTempFolder::~CurrentTempFolder() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

std::string read_host_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_host_file(const std::string& name, const std::string& bytes, bool executable) {
  {
    // The inner block closes the stream, so the bytes are written out before the permissions are
    // set.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Replacing the mode makes it exactly 0700 or 0600, whatever the umask gave the new file.
  const fs::perms mode = executable ? fs::perms::owner_all : (fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(name, mode, fs::perm_options::replace);
}

void write_startable_file(const std::string& name) { write_host_file(name, "#!/bin/sh\nexit 0\n", true); }

}  // namespace pq::test
