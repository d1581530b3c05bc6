#pragma once
// A small disk for real host faults: a tmpfs mounted on a fresh folder, which can be filled up
// to a given number of free pages or remounted read-only (root ignores permission bits, so a
// chmod would prove nothing). Mounting needs root; each step gives the reason when it cannot be
// done, for PQ_REQUIRE_SETUP.

#include <filesystem>
#include <optional>
#include <string>

namespace pq::test {

class SmallDisk {
 public:
  SmallDisk() = default;
  // Unmounted (detached, so an open file or a current folder on it cannot keep it).
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // A tmpfs of `size` ("64k", "1m") on `folder`, which is made.
  std::optional<std::string> mount(const std::filesystem::path& folder, const std::string& size);
  std::optional<std::string> make_read_only();
  // Takes the room of the disk with a file that is no 8+3 name until `pages` pages are free.
  std::optional<std::string> leave_free_pages(unsigned long pages);

  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

// The size of a page of a tmpfs: its unit of room.
inline constexpr unsigned long kDiskPage = 4096;

}  // namespace pq::test
