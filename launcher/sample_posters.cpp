#include "launcher/sample_posters.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>

#include "host/dos_names.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

bool is_poster_file(const DosName& name) {
  return same_dos_name(DosName{"X", name.extension}, DosName{"X", "PIC"});
}

std::set<std::string> names_in_record(const fs::path& record) {
  std::set<std::string> names;
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) names.insert(line);
  }
  return names;
}

// Whether the drive already has something of that name: a file DOS would find under it in any
// case, or any host entry spelt exactly so (a folder, a link), which a copy must not replace.
bool drive_has(const fs::path& drive, const VisibleFile& sample,
               const std::vector<VisibleFile>& in_drive) {
  for (const VisibleFile& file : in_drive) {
    if (same_dos_name(file.name, sample.name)) return true;
  }
  std::error_code failure;
  return fs::exists(fs::symlink_status(drive / host_file_name(sample.name), failure));
}

std::string read_bytes(const fs::path& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *ok = !in.bad() && in.is_open();
  return bytes;
}

// Writes a new file, never one that is there (O_EXCL, links not followed). An empty result
// means it was written or found there already; a file left half written is removed again.
std::string copy_as_new_file(const fs::path& from, const fs::path& to) {
  bool read_ok = false;
  std::string bytes = read_bytes(from, &read_ok);
  if (!read_ok) return "cannot read " + from.string();
  int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno == EEXIST ? "" : to.string() + ": " + std::strerror(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  int failure = done == bytes.size() ? 0 : errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0) return "";
  unlink(to.c_str());
  return to.string() + ": " + std::strerror(failure);
}

}  // namespace

std::vector<std::string> give_sample_posters(const fs::path& drive, const fs::path& samples) {
  std::vector<std::string> problems;
  std::error_code failure;
  if (!fs::is_directory(samples, failure)) return problems;  // a build without samples
  std::vector<VisibleFile> offered = visible_files(samples.string(), failure);
  std::vector<VisibleFile> in_drive = visible_files(drive.string(), failure);
  fs::path record = drive.parent_path() / kSamplesGivenRecord;
  std::set<std::string> given = names_in_record(record);
  std::vector<std::string> newly_given;

  for (const VisibleFile& sample : offered) {
    std::string name = host_file_name(sample.name);
    if (!is_poster_file(sample.name) || given.contains(name)) continue;
    if (!drive_has(drive, sample, in_drive)) {
      std::string problem = copy_as_new_file(sample.path, drive / name);
      if (!problem.empty()) {
        problems.push_back("the sample poster " + name + " is not given: " + problem);
        continue;
      }
    }
    newly_given.push_back(name);
  }
  if (newly_given.empty()) return problems;
  std::ofstream out(record, std::ios::app);
  for (const std::string& name : newly_given) out << name << '\n';
  out.flush();
  if (!out) problems.push_back("cannot note the samples given in " + record.string());
  return problems;
}

}  // namespace pq
