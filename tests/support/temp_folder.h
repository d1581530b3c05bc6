#pragma once
// Scratch folders for tests, and whole host files read and written.

#include <filesystem>
#include <string>

namespace pq::test {

// A fresh, empty folder under the temporary folder whose name begins with `prefix`; it stays
// until someone removes it.
std::filesystem::path make_scratch_folder(const std::string& prefix = "pq-test");

// A scratch folder for the life of the object: removed with everything in it afterwards.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "pq-test") : path_(make_scratch_folder(prefix)) {}
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A fresh folder that is the process's current directory (and so the virtual disk's) for the
// life of the object; the directory before is restored and the folder removed afterwards.
class CurrentTempFolder {
 public:
  CurrentTempFolder();
  ~CurrentTempFolder();
  CurrentTempFolder(const CurrentTempFolder&) = delete;
  CurrentTempFolder& operator=(const CurrentTempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// Writes a file in the current folder with the bytes given, executable by its owner or not.
void write_host_file(const std::string& name, const std::string& bytes, bool executable = false);

// The whole file's bytes; empty when it cannot be read.
std::string read_host_file(const std::filesystem::path& path);

// A file that the host can start: a shell script that does nothing.
void write_startable_file(const std::string& name);

}  // namespace pq::test
