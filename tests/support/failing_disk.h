#pragma once
// A failing disk: a small file system held in memory and mounted on a folder through FUSE,
// served from the test's own process. Its reads of one file can fail with an I/O error from a
// chosen byte on, a bad spot: every read is passed to it as the program makes it (no page cache
// in between), so a read that reaches the spot gets the good bytes before it and the next read
// the error, as from a disk with a sector that cannot be read. A writable one can also refuse to
// sync its folder.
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

struct DiskFaults {
  bool writable = false;           // else every open to write is refused as on a read-only disk
  bool folder_sync_fails = false;  // an fsync of the folder is an I/O error
};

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
  std::optional<std::string> mount(const std::filesystem::path& folder, std::vector<File> files,
                                   DiskFaults faults = {});

  const std::filesystem::path& path() const;
  // How many times the folder was asked to sync.
  int folder_syncs() const;

  struct Server;

 private:
  std::unique_ptr<Server> server_;
};

}  // namespace pq::test
