#include "launcher/print_spool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "monitor/host_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSessionPrefix = "session-";

// The user's spool folders, the one to use first first.
std::vector<fs::path> spool_roots() {
  std::vector<fs::path> roots;
  if (std::optional<fs::path> own = user_spool_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"))) {
    roots.push_back(*own);
  }
  // A home the launcher cannot write to (a service's user, another's HOME) still prints: the
  // runs wait under TMPDIR, where the next start of the same user looks for them too.
  const char* tmp = std::getenv("TMPDIR");
  roots.push_back(fs::path(tmp && *tmp ? tmp : "/tmp") / ("pixelquilter-spool-" + std::to_string(getuid())));
  return roots;
}

// Whether the folder is this user's own and usable. A folder of another user's (one made in a
// shared /tmp first) is not taken.
bool is_own_folder(const fs::path& folder) {
  struct stat status {};
  return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid() &&
         !folder_problem(folder, FolderUse::write);
}

// The spool folder made, usable by this user alone; none when it cannot be.
std::optional<fs::path> made_spool_root() {
  for (const fs::path& root : spool_roots()) {
    std::error_code failure;
    fs::create_directories(root, failure);
    if (!is_own_folder(root)) continue;
    fs::permissions(root, fs::perms::owner_all, failure);
    return root;
  }
  return std::nullopt;
}

// Calls `take` for every session folder under the user's spool folders whose launcher is gone,
// while it holds the folder's lock.
void for_each_gone_session(const fs::path& except, const std::function<void(const fs::path&)>& take) {
  for (const fs::path& root : spool_roots()) {
    if (!is_own_folder(root)) continue;
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator(root, failure)) {
      if (!entry.path().filename().string().starts_with(kSessionPrefix) || entry.path() == except) continue;
      const int lock = open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
      if (lock < 0) continue;
      if (flock(lock, LOCK_EX | LOCK_NB) == 0) take(entry.path());
      close(lock);
    }
  }
}

}  // namespace

std::optional<fs::path> user_spool_folder(const char* xdg_state_home, const char* home) {
  if (xdg_state_home && fs::path(xdg_state_home).is_absolute()) {
    return fs::path(xdg_state_home) / "pixelquilter" / "spool";
  }
  if (home && *home) return fs::path(home) / ".local" / "state" / "pixelquilter" / "spool";
  return std::nullopt;
}

// Their numbers count up from 1 and are zero-padded, so the names sort as the numbers do.
std::vector<SpoolRun> runs_in(const fs::path& folder, bool unfinished_too) {
  std::vector<SpoolRun> runs;
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator(folder, failure)) {
    std::optional<SpoolRunName> name = spool_run_of(entry.path().filename().string());
    if (name && (name->handed_over || unfinished_too)) runs.push_back(SpoolRun{entry.path(), *name});
  }
  std::sort(runs.begin(), runs.end(),
            [](const SpoolRun& a, const SpoolRun& b) { return a.name.number < b.name.number; });
  return runs;
}

std::vector<fs::path> runs_left_by_gone_launchers() {
  std::vector<fs::path> left;
  for_each_gone_session(fs::path(), [&](const fs::path& session) {
    for (const SpoolRun& run : runs_in(session, true)) left.push_back(run.path);
  });
  return left;
}

// The session folder is made under a name no other launcher looks at, locked, and only then
// given its session name: a folder that another launcher finds unlocked is one whose launcher
// is gone. The lock's descriptor is not inherited, so the programs do not hold it.
std::unique_ptr<PrintSpool> PrintSpool::make(std::string* error) {
  std::optional<fs::path> root = made_spool_root();
  if (!root) {
    *error = "no folder for the print spool can be made, neither in the home nor in TMPDIR";
    return nullptr;
  }
  std::string pattern = (*root / ".new-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make the print spool in " + root->string() + ": " + std::strerror(errno);
    return nullptr;
  }
  const fs::path fresh = pattern;
  const fs::path session = *root / (kSessionPrefix + fresh.filename().string().substr(5));
  const int lock = open(fresh.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0 || rename(fresh.c_str(), session.c_str()) != 0) {
    *error = "cannot make the print spool " + session.string() + ": " + std::strerror(errno);
    if (lock >= 0) close(lock);
    std::error_code ignored;
    fs::remove(fresh, ignored);
    return nullptr;
  }
  return std::unique_ptr<PrintSpool>(new PrintSpool(session, lock));
}

PrintSpool::~PrintSpool() { close(lock_); }

int PrintSpool::take_over_left_runs(uint32_t* runs_begun) {
  int taken = 0;
  for_each_gone_session(folder_, [&](const fs::path& session) {
    for (const SpoolRun& run : runs_in(session, true)) {
      const fs::path target = folder_ / spool_run_name(++*runs_begun, run.name.title, true);
      if (rename(run.path.c_str(), target.c_str()) == 0) ++taken;
    }
    // Only an emptied folder goes; one that keeps refused jobs stays with them.
    std::error_code ignored;
    fs::remove(session, ignored);
  });
  return taken;
}

void PrintSpool::remove_if_empty() {
  std::error_code ignored;
  fs::remove(folder_, ignored);
}

}  // namespace pq
