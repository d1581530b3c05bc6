// The thread that wakes the window's loop: one SDL event for news from the machine (a picture
// change, a tone, the chain's end), nothing while the machine is quiet, and no second event
// before the loop took the first.
#include "monitor/window/machine_watcher.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "console/screen.h"
#include "machine/machine.h"
#include "machine/speaker.h"

namespace pq {
namespace {

using namespace std::chrono_literals;

class MachineWatcherTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    event_type_ = SDL_RegisterEvents(1);
    screen_.open_console();
    screen_.set_screen_mode(1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    chain_ = fork();
    if (chain_ == 0) {
      // A chain that runs until the test closes the pipe.
      close(fds[1]);
      char byte;
      ssize_t ignored = read(fds[0], &byte, 1);
      (void)ignored;
      _exit(0);
    }
    close(fds[0]);
    end_chain_fd_ = fds[1];
  }
  void TearDown() override {
    watcher_.reset();
    end_chain();
    waitpid(chain_, nullptr, 0);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

  void watch() { watcher_ = std::make_unique<MachineWatcher>(*machine_, chain_, event_type_); }
  void end_chain() {
    if (end_chain_fd_ >= 0) close(end_chain_fd_);
    end_chain_fd_ = -1;
  }
  // Whether the watcher has gone to sleep on the machine's bell.
  bool watcher_sleeps_within(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (machine_->monitor_sleeping.load() == 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // The watcher's events that arrive within `limit`, each taken as the loop takes it.
  int events_within(std::chrono::milliseconds limit, bool stop_at_first) {
    int events = 0;
    auto until = std::chrono::steady_clock::now() + limit;
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
      SDL_PumpEvents();
      SDL_Event event;
      int left_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
      if (SDL_WaitEventTimeout(&event, std::max(1, left_ms)) == 1 && event.type == event_type_) {
        ++events;
        if (stop_at_first) break;
      }
    }
    return events;
  }

  std::unique_ptr<MachineState> machine_ = make_private_machine();
  Screen screen_{*machine_};
  uint32_t event_type_ = 0;
  pid_t chain_ = -1;
  int end_chain_fd_ = -1;
  std::unique_ptr<MachineWatcher> watcher_;
};

TEST_F(MachineWatcherTest, EveryKindOfNewsWakesTheLoopOfASleepingWatcher) {
  const struct {
    const char* name;
    std::function<void()> news;
  } cases[] = {
      {"a pixel painted", [this] { screen_.set_pixel(5, 5); }},
      {"a character written", [this] { screen_.write_character('A'); }},
      {"a tone started", [this] { start_tone(*machine_, ToneKind::beep); }},
      {"a tone stopped", [this] { stop_tone(*machine_); }},
      {"the chain ended", [this] { end_chain(); }},
  };
  watch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(watcher_sleeps_within(5s));
    c.news();
    EXPECT_EQ(events_within(10s, true), 1);
    watcher_->event_taken();
  }
}

TEST_F(MachineWatcherTest, AQuietMachineWakesNobody) {
  watch();
  ASSERT_TRUE(watcher_sleeps_within(5s));
  EXPECT_EQ(events_within(300ms, false), 0);
  EXPECT_EQ(machine_->monitor_sleeping.load(), 1u) << "the watcher woke";
}

TEST_F(MachineWatcherTest, APosterPaintedPixelByPixelPostsOneEventUntilTheLoopTakesIt) {
  watch();
  ASSERT_TRUE(watcher_sleeps_within(5s));
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 133; ++x) screen_.set_pixel(x, y);
  }
  EXPECT_EQ(events_within(300ms, false), 1);
  watcher_->event_taken();
  screen_.clear_pixel(0, 0);
  EXPECT_EQ(events_within(10s, true), 1) << "the next change after the loop took the event";
}

TEST_F(MachineWatcherTest, StopsWhileTheChainStillRuns) {
  watch();
  ASSERT_TRUE(watcher_sleeps_within(5s));
  watcher_.reset();  // a watcher that could not be stopped would hang here
  SUCCEED();
}

}  // namespace
}  // namespace pq
