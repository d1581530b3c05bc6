#include "monitor/session/typed_ahead_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "machine/keyboard_buffer.h"
#include "machine/machine.h"

namespace pq {
namespace {

constexpr int kRingKeys = kKeyBufferSlots - 1;

Keystroke key_of(size_t index) { return Keystroke{static_cast<uint8_t>('a' + index % 26), static_cast<uint8_t>(index % 251)}; }

std::vector<Keystroke> keys_from(size_t first, size_t count) {
  std::vector<Keystroke> keys;
  for (size_t i = first; i < first + count; ++i) keys.push_back(key_of(i));
  return keys;
}

class TypedAheadKeysTest : public testing::Test {
 protected:
  // What a program's poll does: the oldest key, or, finding the ring empty (which the ring
  // counts in `waits`), a sleep until something arrives.
  std::vector<Keystroke> program_takes(size_t count) {
    std::vector<Keystroke> taken;
    while (taken.size() < count) {
      const uint32_t seen = machine->keyboard.arrivals.load();
      KeyboardRead read = take_key(*machine);
      if (read.keystroke) {
        taken.push_back(*read.keystroke);
      } else if (!read.break_pending) {
        while (machine->keyboard.arrivals.load() == seen) wait_for_arrival(*machine, seen);
      }
    }
    return taken;
  }

  // The program takes what the ring holds and then finds it empty, as a program that has caught
  // up does.
  std::vector<Keystroke> program_catches_up() {
    std::vector<Keystroke> taken;
    for (;;) {
      KeyboardRead read = take_key(*machine);
      if (!read.keystroke) return taken;
      taken.push_back(*read.keystroke);
    }
  }

  uint32_t speaker_serial() const { return machine->speaker.serial.load(); }

  std::unique_ptr<MachineState> machine = make_private_machine();
};

void expect_same(const std::vector<Keystroke>& got, const std::vector<Keystroke>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].code, expected[i].code) << "key " << i;
    ASSERT_EQ(got[i].scan, expected[i].scan) << "key " << i;
  }
}

TEST_F(TypedAheadKeysTest, ALoneKeyToAFullRingIsRefusedWithTheRingsBeep) {
  TypedAheadKeys keys(*machine);
  for (const Keystroke& key : keys_from(0, kRingKeys)) EXPECT_EQ(keys.put({&key, 1}), 0);
  const uint32_t before = speaker_serial();
  const Keystroke one_more = key_of(99);
  EXPECT_EQ(keys.put({&one_more, 1}), 1);
  EXPECT_NE(speaker_serial(), before) << "the beep";
  EXPECT_EQ(keys.waiting(), 0u);
  expect_same(program_catches_up(), keys_from(0, kRingKeys));
}

TEST_F(TypedAheadKeysTest, KeysThatArriveTogetherReachTheProgramWholeAndInOrder) {
  // A paste of 100 KB taken by a program one key at a time.
  const std::vector<Keystroke> paste = keys_from(0, 100'000);
  TypedAheadKeys keys(*machine);
  std::vector<Keystroke> taken;
  std::thread program([&] { taken = program_takes(paste.size()); });
  const uint32_t before = speaker_serial();
  EXPECT_EQ(keys.put(paste), 0);
  program.join();
  expect_same(taken, paste);
  EXPECT_EQ(speaker_serial(), before) << "no beep";
  EXPECT_EQ(keys.waiting(), 0u);
}

TEST_F(TypedAheadKeysTest, LoneKeysWaitBehindAGroupUntilTheProgramHasCaughtUp) {
  struct Case {
    const char* name;
    size_t group;  // keys that came together first
  };
  // 15 fill the ring exactly, so nothing waits when the lone keys come; 20 leave 5 waiting.
  for (const Case& c : {Case{"a group that fills the ring", 15}, Case{"a group beyond the ring", 20}}) {
    SCOPED_TRACE(c.name);
    machine = make_private_machine();
    TypedAheadKeys keys(*machine);
    EXPECT_EQ(keys.put(keys_from(0, c.group)), 0);
    const uint32_t before = speaker_serial();
    for (const Keystroke& key : keys_from(c.group, 3)) EXPECT_EQ(keys.put({&key, 1}), 0);
    EXPECT_EQ(keys.waiting(), c.group + 3 - kRingKeys);
    EXPECT_EQ(speaker_serial(), before) << "no beep";
    expect_same(program_takes(c.group + 3), keys_from(0, c.group + 3));
  }
}

TEST_F(TypedAheadKeysTest, OnceTheProgramHasCaughtUpALoneKeyToAFullRingBeepsAgain) {
  TypedAheadKeys keys(*machine);
  EXPECT_EQ(keys.put(keys_from(0, 20)), 0);
  expect_same(program_takes(20), keys_from(0, 20));
  // The program finds the ring empty after the last of the group: the group is over.
  EXPECT_TRUE(program_catches_up().empty());
  for (const Keystroke& key : keys_from(20, kRingKeys)) EXPECT_EQ(keys.put({&key, 1}), 0);
  const Keystroke one_more = key_of(99);
  EXPECT_EQ(keys.put({&one_more, 1}), 1);
  EXPECT_EQ(keys.waiting(), 0u);
}

TEST_F(TypedAheadKeysTest, ABreakGoesInAtOnceAndDropsTheKeysStillWaiting) {
  TypedAheadKeys keys(*machine);
  EXPECT_EQ(keys.put(keys_from(0, 40)), 0);
  keys.press_break();
  EXPECT_EQ(keys.waiting(), 0u);
  KeyboardRead first = take_key(*machine);
  EXPECT_TRUE(first.break_pending);
  {
    SCOPED_TRACE("the ring keeps what it holds");
    expect_same(program_catches_up(), keys_from(0, kRingKeys));
  }
  // Nothing of the dropped keys comes after.
  const Keystroke next = key_of(77);
  EXPECT_EQ(keys.put({&next, 1}), 0);
  expect_same(program_catches_up(), {next});
}

TEST_F(TypedAheadKeysTest, KeysBeyondWhatMayWaitAreRefusedWithOneBeep) {
  TypedAheadKeys keys(*machine);
  const uint32_t before = speaker_serial();
  EXPECT_EQ(keys.put(keys_from(0, kRingKeys + kMostKeysWaiting + 3)), 3);
  EXPECT_EQ(speaker_serial(), before + 1);
  EXPECT_EQ(keys.waiting(), kMostKeysWaiting);
}

TEST_F(TypedAheadKeysTest, ItEndsWhileKeysStillWaitForAProgramThatTakesNone) {
  auto keys = std::make_unique<TypedAheadKeys>(*machine);
  EXPECT_EQ(keys->put(keys_from(0, 40)), 0);
  keys.reset();  // must not hang on the feeder's sleep
  EXPECT_EQ(keys_waiting(*machine), kRingKeys);
}

}  // namespace
}  // namespace pq
