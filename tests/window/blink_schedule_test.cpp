// The cursor's blink counted in the display's frames, as the X server is handed it.
#include "monitor/window/blink_schedule.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/window/case_name.h"

namespace pq {
namespace {

constexpr int64_t kSecondNs = 1'000'000'000;

struct RefreshCase {
  const char* what;
  int64_t frame_length_ns;
  int frames;
};

class FramesPerPhaseTest : public testing::TestWithParam<RefreshCase> {};

// A phase stays as many frames as come closest to the CGA's 133 ms, whatever the refresh.
TEST_P(FramesPerPhaseTest, APhaseIsTheFramesClosestTo133Ms) {
  EXPECT_EQ(frames_per_blink_phase(GetParam().frame_length_ns), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Refreshes, FramesPerPhaseTest,
                         testing::Values(RefreshCase{"60 Hz, the CGA's own 8", 16'666'667, 8},
                                         RefreshCase{"59.94 Hz", 16'683'350, 8},
                                         RefreshCase{"75 Hz", 13'333'333, 10},
                                         RefreshCase{"120 Hz", 8'333'333, 16},
                                         RefreshCase{"144 Hz", 6'944'444, 19},
                                         RefreshCase{"30 Hz", 33'333'333, 4},
                                         RefreshCase{"slower than a phase", 500'000'000, 1},
                                         RefreshCase{"no length", 0, 1}),
                         CaseName{});

// A clock as Xvfb counts: frame n begins at n frame lengths of CLOCK_MONOTONIC.
FrameClock clock_at(uint64_t frame, int64_t frame_length_ns = 16'666'667) {
  return FrameClock{static_cast<int64_t>(frame) * frame_length_ns, frame, frame_length_ns};
}

// The blink handed over from the window's own timer goes on in the phase that shows and turns at
// the frame nearest the turn the timer would have made; from there it alternates, a phase every
// eight frames at 60 Hz.
TEST(BlinkScheduleTest, TheBlinkGoesOnFromTheWindowsOwnPhase) {
  const int64_t now_ns = 1000 * kCursorBlinkNs + 20'000'000;  // 20 ms into a lit phase
  const BlinkSchedule schedule(clock_at(60'000), now_ns, true);
  EXPECT_TRUE(schedule.lit_at(now_ns));
  const std::vector<BlinkPhase> phases = schedule.phases(now_ns, now_ns + kSecondNs);
  ASSERT_GE(phases.size(), 8u);
  EXPECT_TRUE(phases[0].lit);
  const uint64_t turn = phases[1].frame;
  EXPECT_NEAR(static_cast<double>(schedule.time_of(turn)), static_cast<double>(1001 * kCursorBlinkNs), 8'400'000.0)
      << "the first turn is not at the frame nearest the timer's";
  for (size_t i = 1; i < phases.size(); ++i) {
    EXPECT_EQ(phases[i].frame - phases[i - 1].frame, 8u) << i;
    EXPECT_NE(phases[i].lit, phases[i - 1].lit) << i;
  }
  EXPECT_FALSE(schedule.lit_at(schedule.time_of(turn)));
  EXPECT_TRUE(schedule.lit_at(schedule.time_of(turn) - 1));
  EXPECT_TRUE(schedule.lit_at(schedule.time_of(turn + 8)));
}

// The phases asked for begin with the one that shows, whose first frame may have passed, and
// end with the last that begins before the end.
TEST(BlinkScheduleTest, ThePhasesAskedForBeginWithTheOneThatShows) {
  const BlinkSchedule schedule(clock_at(60'000), clock_at(60'000).frame_ns, false);
  const int64_t middle = schedule.time_of(schedule.phases(0, clock_at(60'100).frame_ns).back().frame) + 50'000'000;
  const std::vector<BlinkPhase> phases = schedule.phases(middle, middle + 3 * kCursorBlinkNs);
  ASSERT_EQ(phases.size(), 4u);
  EXPECT_LE(schedule.time_of(phases[0].frame), middle);
  EXPECT_GT(schedule.time_of(phases[1].frame), middle);
  EXPECT_EQ(phases[0].lit, schedule.lit_at(middle));
  EXPECT_EQ(schedule.phases(middle, middle).size(), 1u);
}

struct ResyncCase {
  const char* what;
  int64_t later_ns;            // when the server is asked again
  int64_t true_frame_length_ns;  // how long its frames are
  bool frames_move;
  bool keeps;                  // the server still shows the blink
  int frames_per_phase;        // after
};

class ResyncTest : public testing::TestWithParam<ResyncCase> {};

// Asked again where its frames stand, a server that keeps a display's pace keeps the blink (with
// its own frame length taken), the phase that shows going on; one whose frames stopped or run at
// no display's pace does not.
TEST_P(ResyncTest, TheBlinkKeepsToTheServersFrames) {
  const ResyncCase& c = GetParam();
  const int64_t start_ns = 1000 * kCursorBlinkNs;
  BlinkSchedule schedule(FrameClock{start_ns, 60'000, 16'666'667}, start_ns, true);
  const int64_t later_ns = start_ns + c.later_ns;
  const bool lit_before = schedule.lit_at(later_ns);
  const uint64_t frames = c.frames_move ? static_cast<uint64_t>(c.later_ns / c.true_frame_length_ns) : 0;
  const FrameClock now{later_ns, 60'000 + frames, 16'666'667};
  EXPECT_EQ(schedule.resync(now), c.keeps);
  if (!c.keeps) return;
  EXPECT_EQ(schedule.frames_per_phase(), c.frames_per_phase);
  EXPECT_EQ(schedule.lit_at(later_ns), lit_before) << "the phase that shows changed";
  const std::vector<BlinkPhase> phases = schedule.phases(later_ns, later_ns + kSecondNs);
  for (size_t i = 1; i < phases.size(); ++i) {
    EXPECT_EQ(phases[i].frame - phases[i - 1].frame, static_cast<uint64_t>(c.frames_per_phase)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ResyncTest,
    testing::Values(ResyncCase{"soon after, same pace", 200'000'000, 16'666'667, true, true, 8},
                    ResyncCase{"seconds later, same pace", 4 * kSecondNs, 16'666'667, true, true, 8},
                    ResyncCase{"a 75 Hz display", 4 * kSecondNs, 13'333'333, true, true, 10},
                    ResyncCase{"frames that stopped", 4 * kSecondNs, 16'666'667, false, false, 0},
                    ResyncCase{"a frame a second, a window no screen shows", 10 * kSecondNs, kSecondNs, true, false, 0},
                    ResyncCase{"faster than any display", 4 * kSecondNs, 1'000'000, true, false, 0}),
    CaseName{});

// Where the frames keep the pace, the phases queued before are the ones queued after: a top-up
// only adds phases.
TEST(BlinkScheduleTest, AResyncAtTheSamePaceKeepsTheQueuedPhases) {
  const int64_t start_ns = 1000 * kCursorBlinkNs;
  BlinkSchedule schedule(FrameClock{start_ns, 60'000, 16'666'667}, start_ns, true);
  const std::vector<BlinkPhase> before = schedule.phases(start_ns, start_ns + 7 * kSecondNs);
  const int64_t later_ns = start_ns + 4 * kSecondNs + 3'000'000;
  ASSERT_TRUE(schedule.resync(FrameClock{later_ns, 60'000 + 240, 16'666'667}));
  const std::vector<BlinkPhase> after = schedule.phases(later_ns, start_ns + 7 * kSecondNs);
  ASSERT_FALSE(after.empty());
  for (const BlinkPhase& phase : after) {
    if (phase.frame > before.back().frame) break;
    EXPECT_NE(std::find(before.begin(), before.end(), phase), before.end()) << phase.frame;
  }
}

}  // namespace
}  // namespace pq
