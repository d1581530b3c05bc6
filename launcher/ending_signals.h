#pragma once
// SIGINT, SIGTERM and SIGHUP, which would end the launcher on the spot, are taken by a thread of
// its own instead, so that the launcher ends its own way: the print runs handed over, its last
// words said. timeout(1) and service managers end a program with SIGTERM, a closed terminal
// with SIGHUP.

#include <functional>
#include <memory>
#include <thread>

namespace pq {

class EndingSignals {
 public:
  // Blocks the signals in the calling thread, and so in every thread it starts later; once
  // `watch` has started the watching thread, it calls `on_signal` with the signal's number
  // there when one arrives (one that came before waits for it). Call it before any other thread
  // is started. Null when the watch cannot be set up; the signals are then left as they were.
  static std::unique_ptr<EndingSignals> start(std::function<void(int)> on_signal);
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;
  // Stops the watch and unblocks the signals again.
  ~EndingSignals();

  // Starts the watching thread. The launcher does so once the chain has started: a process
  // forks the faster the fewer threads it has (each one's processor must drop the parent's
  // mappings from its cache as the fork write-protects them).
  void watch();

 private:
  EndingSignals(int signal_fd, int stop_fd, std::function<void(int)> on_signal);
  void take_signals();

  int signal_fd_;
  int stop_fd_;
  std::function<void(int)> on_signal_;
  std::thread watcher_;
};

}  // namespace pq
