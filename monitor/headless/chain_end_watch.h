#pragma once
// A thread that sleeps until the chain's process ends and then raises a player's stop, so that
// the headless player sleeps with no time slice: the program's wait and the chain's end each
// wake it at once.

#include <sys/types.h>

#include <atomic>
#include <thread>

#include "monitor/headless/script_player.h"

namespace pq {

class ChainEndWatch {
 public:
  ChainEndWatch(pid_t chain, PlayStop& stop);
  // Ends the thread whether or not the chain has ended.
  ~ChainEndWatch();
  ChainEndWatch(const ChainEndWatch&) = delete;
  ChainEndWatch& operator=(const ChainEndWatch&) = delete;

 private:
  void watch();
  bool chain_has_ended() const;

  pid_t chain_;
  PlayStop& stop_;
  int stop_fd_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace pq
