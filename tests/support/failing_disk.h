#pragma once
// A disk with a bad spot: a read-only file system of a few files, held in memory and mounted on
// a folder through FUSE, whose reads of one file fail with an I/O error from a chosen byte on.
// Every read is passed to it as the program makes it (no page cache in between), so a read
// that reaches the bad spot gets the good bytes before it and the next read the error, as from
// a disk with a sector that cannot be read.
//
// Mounting needs root and /dev/fuse; `mount` gives the reason when it cannot be done, for
// PQ_REQUIRE_SETUP.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pq::test {

class FailingDisk {
 public:
  struct File {
    std::string name;
    std::string bytes;
    std::optional<size_t> fails_from;  // the first byte that cannot be read
  };

  FailingDisk();
  // Unmounted; the folder stays, empty.
  ~FailingDisk();
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  // The files on `folder`, which is made.
  std::optional<std::string> mount(const std::filesystem::path& folder, std::vector<File> files);

  const std::filesystem::path& path() const;

  struct Server;

 private:
  std::unique_ptr<Server> server_;
};

}  // namespace pq::test
