#pragma once
// A CUPS scheduler of the test's own: cupsd in a scratch folder with its own socket (reached
// through CUPS_SERVER), and queues whose backend writes every job to a file, so that a test
// can print through the real `lp` and read back what reached the printer: a raw queue gets the
// job's bytes, a queue with cups-filters' generic PDF printer driver the PDF that CUPS's
// filters made of the job, as a printer that speaks PDF gets it.

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/require_setup.h"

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
  // The same with the generic PDF printer's driver and that paper (A4, Letter): its jobs are
  // captured as PDF.
  bool add_pdf_capture_queue(const std::string& name, const std::string& paper, std::string* why);
  // The jobs captured so far on every queue, oldest first; waits at most `longest` for `count`.
  std::vector<std::string> captured_jobs(size_t count, std::chrono::milliseconds longest) const;

 private:
  explicit CupsServer(std::filesystem::path folder) : folder_(std::move(folder)) {}
  bool run_admin(const std::vector<std::string>& arguments, std::string* output) const;
  bool add_queue(const std::string& name, const std::vector<std::string>& driver, std::string* why);

  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

}  // namespace pq::test
