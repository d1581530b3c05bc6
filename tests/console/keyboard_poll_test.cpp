// The keyboard poll: break first, then the oldest keystroke; an empty poll sleeps until input.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "machine/keyboard_buffer.h"
#include "screen_fixture.h"

namespace pq {
namespace {

using KeyboardPoll = ScreenTest;

// The codes go through a std::string, not a C string, so a zero code survives: codes({0, 72}) has
// two characters.
Text codes(std::initializer_list<uint8_t> list) {
  std::string bytes;
  for (uint8_t code : list) bytes += static_cast<char>(code);
  return Text(bytes);
}

TEST_F(KeyboardPoll, NoKeyGivesTheEmptyTextAfterTheIdleWait) {
  EXPECT_EQ(screen_.poll_key(), Text());
  EXPECT_EQ(idle_waits_, 1);
}

// The wait count is read between the two polls, because the second finds nothing and waits. Its
// empty text shows that the first poll used the break up.
TEST_F(KeyboardPoll, BreakGivesCodeThreeOnce) {
  press_break(machine());
  EXPECT_EQ(screen_.poll_key(), codes({3}));
  EXPECT_EQ(idle_waits_, 0);
  EXPECT_EQ(screen_.poll_key(), Text());
}

TEST_F(KeyboardPoll, BreakComesBeforeKeysTypedEarlier) {
  put_key(machine(), Keystroke{'1', 2});
  press_break(machine());
  EXPECT_EQ(screen_.poll_key(), codes({3}));
  EXPECT_EQ(screen_.poll_key(), Text("1"));
  EXPECT_EQ(screen_.poll_key(), Text());
}

TEST_F(KeyboardPoll, KeystrokesInTheOrderTyped) {
  const struct {
    const char* name;
    Keystroke key;
    // A key with a character gives that character alone, even 224; only character 0 gives two
    // codes, 0 and the scan code, as {0, 72} does.
    Text expected;
  } cases[] = {
      {"letter", {'a', 30}, "a"},
      {"shifted letter", {'A', 30}, "A"},
      {"Enter", {13, 28}, codes({13})},
      {"Backspace", {8, 14}, codes({8})},
      {"Escape", {27, 1}, codes({27})},
      {"Ctrl-C", {3, 46}, codes({3})},
      {"up arrow", {0, 72}, codes({0, 72})},
      {"F1", {0, 59}, codes({0, 59})},
      {"F10", {0, 68}, codes({0, 68})},
      {"Alt-X", {0, 45}, codes({0, 45})},
      {"code 224 of an extended key", {224, 72}, codes({224})},
  };
  // All eleven keys go in before the first poll, so a lost, doubled or swapped key shows as a
  // mismatch. The one idle wait counted at the end belongs to the last, empty poll.
  for (const auto& c : cases) put_key(machine(), c.key);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screen_.poll_key(), c.expected);
  }
  EXPECT_EQ(screen_.poll_key(), Text());
  EXPECT_EQ(idle_waits_, 1);
}

TEST_F(KeyboardPoll, PollingEchoesNothing) {
  put_key(machine(), Keystroke{'q', 16});
  screen_.poll_key();
  EXPECT_EQ(row_text(1), blank_row());
  expect_cursor(1, 1);
  EXPECT_EQ(video().cursor_shown, 0);
}

// The default idle wait sleeps until input comes, then the poll gives the empty text and the
// next poll what came. The input arrives from another thread well after the poll began, so a
// wait that gave up early would find nothing there yet.
TEST_F(KeyboardPoll, DefaultIdleWaitSleepsUntilInputArrives) {
  const struct {
    const char* name;
    std::function<void(MachineState&)> type;
    Text expected;
  } cases[] = {
      {"a keystroke", [](MachineState& m) { put_key(m, Keystroke{'z', 44}); }, Text("z")},
      {"Ctrl+Break", [](MachineState& m) { press_break(m); }, codes({3})},
      {"keys typed ahead",
       [](MachineState& m) {
         const TypedKey keys[] = {{{'o', 24}, false}, {{'k', 37}, false}};
         put_typed_ahead(m, keys);
       },
       Text("o")},
  };
  // Null brings back the default wait in place of the fixture's counting one.
  screen_.set_idle_wait(nullptr);
  for (const auto& c : cases) {
    // Whatever an earlier case left must be drained first, or the poll below would return a key at
    // once instead of sleeping. The loop polls only while input waits, so it cannot sleep itself.
    SCOPED_TRACE(c.name);
    while (input_waiting(machine())) screen_.poll_key();
    const uint32_t waits_before = machine().keyboard.waits.load();
    std::thread typist([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      c.type(machine());
    });
    EXPECT_EQ(screen_.poll_key(), Text());
    EXPECT_TRUE(input_waiting(machine())) << "the poll came back before the input";
    EXPECT_EQ(machine().keyboard.waits.load(), waits_before + 1) << "one wait for one empty poll";
    // The thread holds references to the loop's locals, so it must be joined within this pass. The
    // checks above are EXPECTs, which carry on after a failure and so always reach the join.
    typist.join();
    EXPECT_EQ(screen_.poll_key(), c.expected);
  }
}

}  // namespace
}  // namespace pq
