#include "monitor/headless/script_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/keyboard_buffer.h"
#include "machine/machine.h"

namespace pq {
namespace {

using namespace std::chrono_literals;

KeyScript script_of(std::string_view text) {
  auto parsed = parse_key_script(text);
  EXPECT_TRUE(std::holds_alternative<KeyScript>(parsed));
  return std::get<KeyScript>(parsed);
}

// A program's key loop on a thread: it polls, sleeps on the arrival signal when the ring is
// empty (briefly, or as the console's poll does, until new input arrives), and after each key it
// is busy for a while, as a program drawing its screen is.
enum class IdleSleep { briefly, until_input };

class FakeProgram {
 public:
  struct Taken {
    char code;
    bool waited_before;  // the program had found the ring empty since the key before
    int left_in_ring;
  };

  // `ended` is raised when the program ends by itself, as the chain's end watch does.
  FakeProgram(MachineState& machine, PlayStop& ended, std::chrono::microseconds busy_per_key,
              int keys_until_end, IdleSleep sleep = IdleSleep::briefly)
      : machine_(machine),
        ended_stop_(ended),
        busy_(busy_per_key),
        keys_until_end_(keys_until_end),
        sleep_(sleep) {
    thread_ = std::thread([this] { run(); });
  }
  ~FakeProgram() {
    stop_ = true;
    press_break(machine_);  // new input, which ends a sleep until input
    thread_.join();
  }

  bool ended() const { return ended_; }
  std::vector<Taken> taken() {
    std::lock_guard<std::mutex> hold(mutex_);
    return taken_;
  }
  int taken_count() {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int>(taken_.size());
  }

 private:
  void run() {
    bool waited = false;
    int keys = 0;
    while (!stop_ && keys < keys_until_end_) {
      uint32_t arrivals = machine_.keyboard.arrivals.load();
      KeyboardRead read = take_key(machine_);
      if (!read.keystroke && !read.break_pending) {
        waited = true;
        if (sleep_ == IdleSleep::briefly) {
          wait_for_arrival(machine_, arrivals, 2ms);
        } else {
          while (!stop_ && machine_.keyboard.arrivals.load() == arrivals) wait_for_arrival(machine_, arrivals);
        }
        continue;
      }
      {
        std::lock_guard<std::mutex> hold(mutex_);
        char code = read.break_pending ? '!' : static_cast<char>(read.keystroke->code);
        taken_.push_back({code, waited, keys_waiting(machine_)});
      }
      waited = false;
      ++keys;
      auto busy_until = std::chrono::steady_clock::now() + busy_;
      while (!stop_ && std::chrono::steady_clock::now() < busy_until) {
        std::this_thread::sleep_for(100us);
      }
    }
    ended_ = true;
    if (!stop_) ended_stop_.raise();
  }

  MachineState& machine_;
  PlayStop& ended_stop_;
  std::chrono::microseconds busy_;
  int keys_until_end_;
  IdleSleep sleep_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ended_{false};
  std::mutex mutex_;
  std::vector<Taken> taken_;
  std::thread thread_;
};

class ScriptPlayerTest : public ::testing::Test {
 protected:
  PlayEnd play(std::string_view text, FakeProgram& program,
               std::chrono::milliseconds timeout = 10s) {
    script_ = script_of(text);
    ScriptPlayer player(*machine_, script_, [&](const std::string& name) {
      dumps_.push_back(name + "@" + std::to_string(program.taken_count()));
    });
    player.set_pace(pace_);
    // The deadline counts from a program that has begun: one that waits for its first key.
    while (machine_->keyboard.waits.load() == 0) std::this_thread::yield();
    PlayEnd end = player.play(chain_end_, ScriptPlayer::Clock::now() + timeout);
    stopped_at_ = player.stopped_at();
    return end;
  }

  std::unique_ptr<MachineState> machine_ = make_private_machine();
  PlayStop chain_end_;
  std::chrono::milliseconds pace_{0};
  KeyScript script_;
  std::vector<std::string> dumps_;
  std::optional<ScriptPlace> stopped_at_;
};

TEST_F(ScriptPlayerTest, EachKeyWaitsUntilTheProgramWaitsAgain) {
  FakeProgram program(*machine_, chain_end_, 3ms, 1000);
  EXPECT_EQ(play("abcde", program), PlayEnd::played_out);
  std::vector<FakeProgram::Taken> taken = program.taken();
  ASSERT_EQ(taken.size(), 5u);
  for (size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i].code, "abcde"[i]);
    EXPECT_TRUE(taken[i].waited_before) << "key " << i << " came before the program waited";
    EXPECT_EQ(taken[i].left_in_ring, 0) << "key " << i;
  }
  EXPECT_FALSE(stopped_at_);
}

// A program with nothing to do between keys takes each at once and sleeps until the next, as the
// console's poll does: the player still sees every wait, and every key comes after one.
TEST_F(ScriptPlayerTest, AQuickProgramThatSleepsUntilInputGetsEveryKey) {
  PlayEnd end;
  std::vector<FakeProgram::Taken> taken;
  {
    FakeProgram program(*machine_, chain_end_, 0us, 100000, IdleSleep::until_input);
    end = play(std::string(300, 'k') + "<ahead>xyz</ahead>", program, 20s);
    taken = program.taken();
  }
  EXPECT_EQ(end, PlayEnd::played_out);
  ASSERT_EQ(taken.size(), 303u);
  for (size_t i = 0; i < 300; ++i) EXPECT_TRUE(taken[i].waited_before) << "key " << i;
}

TEST_F(ScriptPlayerTest, TypeAheadGoesInTogetherAndTheRingRefusesBeyondFifteen) {
  FakeProgram program(*machine_, chain_end_, 1ms, 1000);
  EXPECT_EQ(play("x<ahead>12<Break>3</ahead>y<ahead>ABCDEFGHIJKLMNOPQ</ahead>", program),
            PlayEnd::played_out);
  std::vector<FakeProgram::Taken> taken = program.taken();
  std::string codes;
  for (const auto& t : taken) codes += t.code;
  EXPECT_EQ(codes, "x!123yABCDEFGHIJKLMNO") << "a break is taken before the keys that wait";
  ASSERT_GE(taken.size(), 5u);
  EXPECT_TRUE(taken[1].waited_before);
  EXPECT_FALSE(taken[2].waited_before) << "the group is typed ahead";
  EXPECT_EQ(taken[2].left_in_ring, 2);
  EXPECT_EQ(machine_->speaker.serial.load(), 2u) << "P and Q were refused, each with a beep";
  EXPECT_EQ(machine_->speaker.beeps, 0u) << "the BIOS's refusals are no code-7 beeps";
}

TEST_F(ScriptPlayerTest, DumpsAreTakenAtTheWaitBeforeTheNextKey) {
  FakeProgram program(*machine_, chain_end_, 2ms, 1000);
  EXPECT_EQ(play("<dump start>a<dump one><dump also-one>bc<dump end>", program),
            PlayEnd::played_out);
  EXPECT_EQ(dumps_, (std::vector<std::string>{"start@0", "one@1", "also-one@1", "end@3"}));
}

TEST_F(ScriptPlayerTest, AChainThatEndsStopsThePlaying) {
  FakeProgram program(*machine_, chain_end_, 1ms, 2);
  EXPECT_EQ(play("ab\n<dump late>c", program), PlayEnd::chain_ended);
  EXPECT_EQ(program.taken_count(), 2);
  EXPECT_TRUE(dumps_.empty()) << "a dump whose wait never came is not taken";
  ASSERT_TRUE(stopped_at_);
  EXPECT_EQ(stopped_at_->line, 2);
  EXPECT_EQ(stopped_at_->column, 1);
}

TEST_F(ScriptPlayerTest, AProgramThatNeverWaitsRunsIntoTheTimeout) {
  FakeProgram program(*machine_, chain_end_, 10s, 1000);  // busy with its first key
  auto start = ScriptPlayer::Clock::now();
  EXPECT_EQ(play("ab", program, 100ms), PlayEnd::timed_out);
  EXPECT_LT(ScriptPlayer::Clock::now() - start, 5s);
  ASSERT_TRUE(stopped_at_);
  EXPECT_EQ(stopped_at_->column, 2) << "the first key went in, the second never";
}

// A program that waits again within microseconds of every key never gives the player a moment
// of its own; the deadline still ends the playing there, not after the whole script. Each key
// costs the program at least 50 us, so the 10 000 keys cannot be played out within 100 ms.
TEST_F(ScriptPlayerTest, AQuickProgramCannotCarryThePlayingPastTheDeadline) {
  PlayEnd end;
  int taken = 0;
  {
    FakeProgram program(*machine_, chain_end_, 50us, 1'000'000, IdleSleep::until_input);
    end = play(std::string(10'000, 'q'), program, 100ms);
    taken = program.taken_count();
  }
  EXPECT_EQ(end, PlayEnd::timed_out);
  EXPECT_LT(taken, 10'000);
  ASSERT_TRUE(stopped_at_);
  EXPECT_EQ(stopped_at_->line, 1);
}

TEST_F(ScriptPlayerTest, ADeadlineThatHasPassedEndsThePlayingBeforeAnyKey) {
  FakeProgram program(*machine_, chain_end_, 0us, 1000, IdleSleep::until_input);
  EXPECT_EQ(play("abc", program, 0ms), PlayEnd::timed_out);
  EXPECT_EQ(program.taken_count(), 0);
}

// The stop is raised from another thread while the player sleeps (on the program's wait that
// never comes, or between two keys of a demonstration's slow pace). A stop that did not wake the
// player would leave it asleep until the deadline, a timed-out end.
struct StopCase {
  const char* name;
  std::chrono::microseconds busy_per_key;
  std::chrono::milliseconds pace;
};

class ScriptPlayerStopTest : public ScriptPlayerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ScriptPlayerStopTest, AStopRaisedWhileThePlayerSleepsEndsThePlayingAtOnce) {
  pace_ = GetParam().pace;
  FakeProgram program(*machine_, chain_end_, GetParam().busy_per_key, 1000, IdleSleep::until_input);
  std::thread stopper([&] {
    while (program.taken_count() == 0) std::this_thread::sleep_for(1ms);
    chain_end_.raise();
  });
  const PlayEnd end = play("ab", program, 600s);
  stopper.join();
  EXPECT_EQ(end, PlayEnd::chain_ended);
  EXPECT_EQ(program.taken_count(), 1);
  ASSERT_TRUE(stopped_at_);
  EXPECT_EQ(stopped_at_->column, 2);
}

INSTANTIATE_TEST_SUITE_P(Sleeps, ScriptPlayerStopTest,
                         ::testing::Values(StopCase{"OnAProgramThatNeverWaitsAgain", 3600s, 0ms},
                                           StopCase{"OnADemonstrationsPace", 0us, 3600s}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The first key goes in at once; the second would wait an hour for the pace, but the deadline
// ends that sleep.
TEST_F(ScriptPlayerTest, TheDeadlineEndsTheSleepOfADemonstrationsPace) {
  pace_ = 3600s;
  FakeProgram program(*machine_, chain_end_, 0us, 1000, IdleSleep::until_input);
  EXPECT_EQ(play("ab", program, 100ms), PlayEnd::timed_out);
  ASSERT_TRUE(stopped_at_);
  EXPECT_EQ(stopped_at_->column, 2) << "the first key went in";
}

}  // namespace
}  // namespace pq
