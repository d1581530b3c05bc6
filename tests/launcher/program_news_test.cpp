// The programs' news reaches the notice board the monitors show, and the relay's thread stops
// however its stop falls against its sleep.
#include "launcher/program_news.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "machine/futex.h"
#include "machine/machine.h"
#include "machine/monitor_bell.h"

namespace pq {
namespace {

int64_t monotonic_now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// As a program tells it (console/person_news.cpp, which the launcher does not link).
void tell(MachineState& machine, const char* text) {
  std::strncpy(machine.news.text, text, kProgramNewsBytes - 1);
  machine.news.serial.fetch_add(1);
  futex_wake_all(machine.news.serial);
}

// A post rings the machine's monitor bell after the board's serial moved: the test sleeps as a
// monitor does until it has, not for a time.
void wait_for_post(MachineState& machine, const NoticeBoard& board, uint32_t before) {
  while (board.serial() == before) {
    sleep_until_rung(machine, [&] { return board.serial() != before; });
  }
}

TEST(ProgramNews, EachNewTextGoesOnTheBoard) {
  std::unique_ptr<MachineState> machine = make_private_machine();
  NoticeBoard board;
  ProgramNewsRelay relay(*machine, board);
  for (const char* text : {"The drawing is kept as RESCUE01.PIC", "The drawing is kept as RESCUE02.PIC"}) {
    const uint32_t before = board.serial();
    tell(*machine, text);
    wait_for_post(*machine, board, before);
    std::optional<NoticeBoard::Notice> shown = board.showing(monotonic_now_ns());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, text);
  }
}

// The launcher starts the relay only after the window has opened, with the word as it was before
// any program ran: news told in between is still posted, and news from before is not.
TEST(ProgramNews, ARelayStartedLateTakesTheNewsToldSinceTheWordWasRead) {
  std::unique_ptr<MachineState> machine = make_private_machine();
  NoticeBoard board;
  tell(*machine, "told before the programs ran");
  const uint32_t told = machine->news.serial.load();
  tell(*machine, "The drawing is kept as RESCUE01.PIC");
  const uint32_t before = board.serial();
  ProgramNewsRelay relay(*machine, board, told);
  wait_for_post(*machine, board, before);
  std::optional<NoticeBoard::Notice> shown = board.showing(monotonic_now_ns());
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text, "The drawing is kept as RESCUE01.PIC");
  EXPECT_EQ(board.serial(), before + 1) << "only the news told since the word was read";
}

TEST(ProgramNews, TheRelayStopsWhereverTheStopFalls) {
  std::unique_ptr<MachineState> machine = make_private_machine();
  NoticeBoard board;
  for (int round = 0; round < 2000; ++round) {
    ProgramNewsRelay relay(*machine, board);
  }
  SUCCEED() << "every relay's thread ended";
}

}  // namespace
}  // namespace pq
