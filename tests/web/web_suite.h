#pragma once
// The launcher with the web monitor on a drive of its own, for the tests that open its page:
// started, its address read from what it says on standard error, and ended.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "monitor/window/native_frame.h"

namespace pq::test {

// A fresh scratch folder holding a drive with the suite's programs linked in.
std::filesystem::path make_scratch_drive(const std::filesystem::path& scratch);

class WebSuite {
 public:
  WebSuite(const std::filesystem::path& drive, const std::vector<std::string>& extra_arguments = {});
  ~WebSuite();

  const std::string& address() const { return address_; }  // http://127.0.0.1:PORT/?token=...
  std::string host() const;                                  // 127.0.0.1:PORT
  const std::string& token() const { return token_; }
  // Tells the launcher to stop, as Ctrl+C in its terminal does.
  void stop();
  // Waits until the launcher ends; its exit status (within the bound, else -1).
  int wait();
  // What it said on standard error, once it has ended.
  std::string errors();

 private:
  pid_t pid_ = -1;
  int errors_fd_ = -1;
  std::string address_;
  std::string token_;
  std::string said_;
  std::thread reader_;
  bool waited_ = false;
  int status_ = -1;
};

// The launcher run headless on `keys` in a drive of its own; the dumps go into `dumps`.
int run_headless(const std::filesystem::path& drive, const std::string& keys,
                 const std::filesystem::path& dumps, std::string* errors);

// The picture a dump shows, rendered as the window renders the machine (no cursor).
NativeFrame frame_of_dump(const std::filesystem::path& dumps, const std::string& name);

// A frame as the page's canvas reads back: "WxH:" and base64 of R, G, B a pixel.
std::string canvas_form(const NativeFrame& frame);

// A raw HTTP request to the launcher; the status of its answer (0: none).
int http_status(const std::string& host_port, const std::string& request);

}  // namespace pq::test
