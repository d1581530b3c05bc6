// The keyboard poll: break first, then the oldest keystroke, never a wait.
#include <string>

#include "machine/keyboard_buffer.h"
#include "screen_fixture.h"

namespace pq {
namespace {

using KeyboardPoll = ScreenTest;

Text codes(std::initializer_list<uint8_t> list) {
  std::string bytes;
  for (uint8_t code : list) bytes += static_cast<char>(code);
  return Text(bytes);
}

TEST_F(KeyboardPoll, NoKeyGivesTheEmptyTextAfterTheIdleWait) {
  EXPECT_EQ(screen_.poll_key(), Text());
  EXPECT_EQ(idle_waits_, 1);
}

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

TEST_F(KeyboardPoll, DefaultIdleWaitReturnsWithoutAKey) {
  // The default wait sleeps on the key-arrival signal for a moment only; with no key at all the
  // poll still comes back with the empty text.
  screen_.set_idle_wait(nullptr);
  EXPECT_EQ(screen_.poll_key(), Text());
  put_key(machine(), Keystroke{'z', 44});
  EXPECT_EQ(screen_.poll_key(), Text("z"));
}

}  // namespace
}  // namespace pq
