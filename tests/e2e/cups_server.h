#pragma once
// A CUPS scheduler of the test's own: cupsd in a scratch folder with its own socket (reached
// through CUPS_SERVER), and raw queues whose backend writes every job to a file, so that a test
// can print through the real `lp` and read back the bytes that reached the printer.

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pq::test {

class CupsServer {
 public:
  // Starts cupsd in `folder` and waits until it answers. Null, with `why` set, when it cannot
  // (not root, no cupsd, it does not come up in time).
  static std::unique_ptr<CupsServer> start(const std::filesystem::path& folder, std::string* why);
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;
  // Kills cupsd and everything it started.
  ~CupsServer();

  // "CUPS_SERVER=...", for the environment of whatever is to reach this scheduler.
  std::string server_variable() const;
  // A raw queue, enabled and accepting, whose jobs are captured. False, with `why`, on failure.
  bool add_capture_queue(const std::string& name, std::string* why);
  // The jobs captured so far on every queue, oldest first; waits at most `longest` for `count`.
  std::vector<std::string> captured_jobs(size_t count, std::chrono::milliseconds longest) const;

 private:
  explicit CupsServer(std::filesystem::path folder) : folder_(std::move(folder)) {}
  bool run_admin(const std::vector<std::string>& arguments, std::string* output) const;

  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

// A test that cannot set up what it needs skips, except under CI=true, where it fails: CI runs
// as root with everything installed, so a missing piece there is a fault of the setup.
#define PQ_REQUIRE_SETUP(condition, why)                                    \
  do {                                                                       \
    if (!(condition)) {                                                      \
      if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") { \
        FAIL() << "cannot set the test up: " << (why);                       \
      }                                                                      \
      GTEST_SKIP() << "cannot set the test up: " << (why);                   \
    }                                                                        \
  } while (false)

}  // namespace pq::test
