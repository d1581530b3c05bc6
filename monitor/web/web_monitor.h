#pragma once
// The web monitor: the machine shown in a browser tab, with its keyboard and its speaker. The
// launcher serves one page and one WebSocket on a loopback port of its own (or where --listen
// says); the address it prints carries a secret token, and nothing is served to a request
// without it. The page draws what the server pushes when the picture changes and sends the
// keys back; several tabs may watch, and the newest one has the keyboard until another takes
// it.

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "machine/machine_state.h"
#include "monitor/monitor.h"
#include "monitor/notice_board.h"
#include "monitor/program_chain.h"
#include "monitor/session/session_keys.h"
#include "monitor/web/web_access.h"

namespace pq {

struct WebOptions {
  ListenAddress listen;            // 127.0.0.1 and a free port by default
  std::string drive_folder = ".";  // where the screenshots are saved, as the window saves them
  // The demonstration, dumps and record of the session; none: the person's keys only.
  std::shared_ptr<SessionKeys> session;
  const NoticeBoard* notices = nullptr;  // news for the person, shown on the page
  FILE* messages = stderr;               // the address to open, and the warning for --listen
};

struct WebUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WebMonitor : public Monitor {
 public:
  // Listens and says where, before any program runs. Throws WebUnavailable when the address
  // cannot be listened on.
  WebMonitor(MachineState& machine, WebOptions options);
  ~WebMonitor() override;
  WebMonitor(const WebMonitor&) = delete;
  WebMonitor& operator=(const WebMonitor&) = delete;

  // Serves until the chain ends by itself (the tabs are told and keep the last screen) or the
  // launcher is told to stop (SIGINT, SIGTERM, SIGHUP: the chain is ended with it). Returns the
  // chain's status, or 128 + the signal.
  int watch(ProgramChain& chain) override;

  // The address the person opens, token and all.
  const std::string& page_address() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pq
