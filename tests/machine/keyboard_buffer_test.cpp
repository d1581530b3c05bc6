/*
 * Puts keys and breaks into a machine's keyboard buffer and reads them back, checking the order
 * they come out in and the counters and tones that go with them. Each test makes a private
 * machine, so nothing carries over from one to the next. A pending break stands apart from the
 * keys: it takes none of the fifteen places and is read before them.
 */
#include "machine/keyboard_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/machine.h"

namespace pq {
namespace {

TEST(KeyboardBuffer, HoldsFifteenKeysAndRefusesTheSixteenthWithABeep) {
  auto machine = make_private_machine();
  for (int i = 0; i < 15; ++i) {
    EXPECT_TRUE(put_key(*machine, {static_cast<uint8_t>('a' + i), 0})) << i;
  }
  // The serial is noted just before the refused key, so the difference of one shows that the
  // refusal alone made a tone.
  uint32_t tones = machine->speaker.serial.load();
  EXPECT_FALSE(put_key(*machine, {'z', 0}));
  EXPECT_EQ(machine->speaker.kind, ToneKind::beep);
  EXPECT_EQ(machine->speaker.serial.load(), tones + 1);
  EXPECT_EQ(machine->speaker.beeps, 0u) << "the BIOS's beep is no code-7 beep";
  EXPECT_EQ(keys_waiting(*machine), 15);
  for (int i = 0; i < 15; ++i) {
    KeyboardRead read = take_key(*machine);
    ASSERT_TRUE(read.keystroke.has_value());
    EXPECT_EQ(read.keystroke->code, 'a' + i);
  }
  EXPECT_FALSE(take_key(*machine).keystroke.has_value());
}

TEST(KeyboardBuffer, BreakComesBeforeWaitingKeysAndOnlyOnce) {
  auto machine = make_private_machine();
  put_key(*machine, {'x', 45});
  press_break(*machine);
  // The read that reports the break leaves the key where it is, and the next read gets it.
  EXPECT_TRUE(take_key(*machine).break_pending);
  KeyboardRead next = take_key(*machine);
  EXPECT_FALSE(next.break_pending);
  ASSERT_TRUE(next.keystroke.has_value());
  EXPECT_EQ(next.keystroke->scan, 45);
}

TEST(KeyboardBuffer, EveryEmptyReadCountsAsAWait) {
  auto machine = make_private_machine();
  uint32_t before = machine->keyboard.waits.load();
  put_key(*machine, {'k', 37});
  take_key(*machine);
  EXPECT_EQ(machine->keyboard.waits.load(), before) << "a read that found a key is no wait";
  take_key(*machine);
  take_key(*machine);
  EXPECT_EQ(machine->keyboard.waits.load(), before + 2);
}

}  // namespace
}  // namespace pq

namespace pq {
namespace {

TEST(KeyboardBuffer, InputWaitsUntilBothKeysAndBreakAreTaken) {
  auto machine = make_private_machine();
  EXPECT_FALSE(input_waiting(*machine));
  press_break(*machine);
  EXPECT_TRUE(input_waiting(*machine)) << "a pending break is input too";
  // The key arrives while the break is still pending, so two reads are needed before nothing
  // waits: the first takes the break, the second the key.
  put_key(*machine, {'a', 0x1E});
  take_key(*machine);
  EXPECT_TRUE(input_waiting(*machine)) << "the key is still there after the break was taken";
  take_key(*machine);
  EXPECT_FALSE(input_waiting(*machine));
}

}  // namespace
}  // namespace pq

namespace pq {
namespace {

TEST(KeyboardBuffer, TypedAheadKeysArriveTogetherAndTheSurplusBeeps) {
  auto machine = make_private_machine();
  put_key(*machine, {'a', 0x1E});
  std::vector<TypedKey> keys;
  for (int i = 0; i < 16; ++i) keys.push_back({{static_cast<uint8_t>('b' + i), 0}, false});
  // The break is typed between "d" and "e", yet it is read first and uses no place. With "a"
  // already waiting, 14 places are free: "b" to "o" go in, and "p" and "q" are refused.
  keys.insert(keys.begin() + 3, TypedKey{{}, true});
  uint32_t arrivals = machine->keyboard.arrivals.load();
  uint32_t tones = machine->speaker.serial.load();
  EXPECT_EQ(put_typed_ahead(*machine, keys), 2) << "one slot was taken already";
  EXPECT_EQ(machine->keyboard.arrivals.load(), arrivals + 1) << "one arrival wakes the program";
  EXPECT_EQ(machine->speaker.serial.load(), tones + 2) << "each refused key beeps";
  EXPECT_EQ(machine->speaker.beeps, 0u);
  EXPECT_TRUE(take_key(*machine).break_pending);
  std::string codes;
  while (auto key = take_key(*machine).keystroke) codes += static_cast<char>(key->code);
  EXPECT_EQ(codes, "abcdefghijklmno");
}

TEST(KeyboardBuffer, ABreakAfterARefusalSilencesItsBeep) {
  auto machine = make_private_machine();
  // Fifteen keys fill the empty buffer, so "x" is the one refused. Its beep moves the tone serial
  // to 1, and the break after it moves the serial to 2 and leaves the speaker silent.
  std::vector<TypedKey> keys(15, TypedKey{{'k', 0x25}, false});
  keys.push_back({{'x', 0x2D}, false});
  keys.push_back({{}, true});
  EXPECT_EQ(put_typed_ahead(*machine, keys), 1);
  EXPECT_EQ(machine->speaker.kind, ToneKind::silent);
  EXPECT_EQ(machine->speaker.serial.load(), 2u) << "the refusal beeped before it was cut short";
}

}  // namespace
}  // namespace pq
