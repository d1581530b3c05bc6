/*
 * Checks the machine that several processes share through a memory file: how it is created,
 * attached by its descriptor and found through an environment variable. Attaching has to refuse
 * whatever is not a powered-on machine of this layout with its fields in range, since the
 * attaching process did not write them. The keyboard ring is tested beyond that, because another
 * process can still change it after the attach: with words out of range, and with the process on
 * one side killed in the middle of its work.
 */
#include "machine/shared_machine.h"

#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/keyboard_buffer.h"
#include "machine/machine.h"

namespace pq {
namespace {

TEST(SharedMachine, AttachingTheDescriptorGivesTheSameMachine) {
  std::optional<SharedMachine> created = SharedMachine::create();
  ASSERT_TRUE(created);
  EXPECT_EQ(fcntl(created->fd(), F_GETFD) & FD_CLOEXEC, 0)
      << "the descriptor must survive execve into the next program";
  EXPECT_EQ(created->state().video.mode, VideoMode::text80) << "created powered on";

  std::optional<SharedMachine> attached = SharedMachine::attach(created->fd());
  ASSERT_TRUE(attached);
  // The two states lie at different addresses but show the same memory, so a key and a cell
  // written through one are read through the other.
  EXPECT_NE(&attached->state(), &created->state()) << "a mapping of its own";
  put_key(created->state(), {'q', 0x10});
  created->state().video.cells[3][7] = 'X';
  EXPECT_EQ(keys_waiting(attached->state()), 1);
  EXPECT_EQ(attached->state().video.cells[3][7], 'X');
}

TEST(SharedMachine, TheMemoryFileCannotBeResized) {
  std::optional<SharedMachine> machine = SharedMachine::create();
  ASSERT_TRUE(machine);
  EXPECT_NE(ftruncate(machine->fd(), 4096), 0)
      << "a shrunk machine would fault every process that maps it";
}

// The file reads as all zeros, since ftruncate extends it with zero bytes. The caller closes the
// descriptor; on failure it is closed here and -1 comes back.
int file_of_size(size_t size) {
  int fd = memfd_create("not-a-machine", 0);
  if (fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST(SharedMachine, WhatIsNoMachineOfThisLayoutIsRefused) {
  EXPECT_FALSE(SharedMachine::attach(-1));
  EXPECT_FALSE(SharedMachine::attach(987)) << "a descriptor that is not open";

  // A pipe's descriptor is open and valid, but there is no file of a machine's size behind it.
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_FALSE(SharedMachine::attach(pipe_ends[0])) << "not a file";
  close(pipe_ends[0]);
  close(pipe_ends[1]);

  int small = file_of_size(100);
  EXPECT_FALSE(SharedMachine::attach(small)) << "wrong size";
  close(small);

  // The size is right here, so only the contents can give the file away.
  int zeroed = file_of_size(sizeof(MachineState));
  EXPECT_FALSE(SharedMachine::attach(zeroed)) << "right size, never powered on";
  close(zeroed);

  // A created machine is complete, so the layout version is the only thing that can get this one
  // refused.
  std::optional<SharedMachine> stale = SharedMachine::create();
  ASSERT_TRUE(stale);
  stale->state().layout_version = kMachineLayoutVersion + 1;
  EXPECT_FALSE(SharedMachine::attach(stale->fd())) << "a machine of another layout";
}

// A machine of the right layout whose fields something indexes by or switches on are out of
// their range: refused before anything reads them.
struct OutOfRange {
  const char* name;
  // Changes one powered-on machine so that a single rule is broken. The lambdas below capture
  // nothing, which lets them convert to this plain function pointer.
  void (*spoil)(MachineState& machine);
};

class SpoiledMachine : public ::testing::TestWithParam<OutOfRange> {};

TEST_P(SpoiledMachine, IsRefused) {
  std::optional<SharedMachine> machine = SharedMachine::create();
  ASSERT_TRUE(machine);
  // The untouched machine is attached first, so the refusal after the change can only come from
  // the spoiled field.
  ASSERT_TRUE(SharedMachine::attach(machine->fd())) << "powered on, it is taken";
  GetParam().spoil(machine->state());
  EXPECT_FALSE(SharedMachine::attach(machine->fd()));
}

// Several values sit just past a limit: ring tail 16 where the last index is 15, the row after
// kTextRows, and column 41 with 40 columns set. The names become part of the test names, so they
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, SpoiledMachine,
    ::testing::Values(
        OutOfRange{"RingHeadAt200", [](MachineState& m) { m.keyboard.head = 200; }},
        OutOfRange{"RingTailBeyondTheRing", [](MachineState& m) { m.keyboard.input = 16; }},
        OutOfRange{"RingWordWithUnknownBits", [](MachineState& m) { m.keyboard.input = 0xFFFF'FFFF; }},
        OutOfRange{"VideoModeNine", [](MachineState& m) { m.video.mode = static_cast<VideoMode>(9); }},
        OutOfRange{"CursorRowZero", [](MachineState& m) { m.video.cursor_row = 0; }},
        OutOfRange{"CursorRowBelowTheScreen", [](MachineState& m) { m.video.cursor_row = kTextRows + 1; }},
        OutOfRange{"CursorColumnZero", [](MachineState& m) { m.video.cursor_column = 0; }},
        OutOfRange{"CursorColumn41In40Columns",
                   [](MachineState& m) {
                     m.video.mode = VideoMode::text40;
                     m.video.cursor_column = 41;
                   }},
        OutOfRange{"CursorColumn255", [](MachineState& m) { m.video.cursor_column = 255; }},
        OutOfRange{"ToneKindSeven", [](MachineState& m) { m.speaker.kind = static_cast<ToneKind>(7); }},
        OutOfRange{"PrinterSinkNine", [](MachineState& m) { m.printer.sink = static_cast<PrinterSink>(9); }},
        OutOfRange{"PrinterFaultNine", [](MachineState& m) { m.printer.fault = static_cast<PrinterFault>(9); }},
        OutOfRange{"PrinterPathWithoutItsEnd",
                   [](MachineState& m) { std::memset(m.printer.path, 'a', sizeof m.printer.path); }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The ring's words live in memory another process writes: whatever they hold, every index that
// is read points into the ring, and a read or a count ends.
TEST(SharedMachine, RingWordsOutOfRangeStillPointIntoTheRing) {
  for (uint32_t head : {16u, 200u, 0xFFFF'FFFFu}) {
    for (uint32_t input : {17u, 0x1FFu, 0xFFFF'FFFFu}) {
      std::unique_ptr<MachineState> machine = make_private_machine();
      machine->keyboard.head = head;
      machine->keyboard.input = input;
      EXPECT_LE(keys_waiting(*machine), 15);
      // Twenty reads are more than fifteen keys and a break can need, so a ring that never empties
      // fails the next check instead of hanging the test.
      for (int i = 0; i < 20 && input_waiting(*machine); ++i) take_key(*machine);
      EXPECT_FALSE(input_waiting(*machine)) << head << " " << input;
      // Once emptied, the ring has to work as usual again: the bad words must not outlast the
      // reads.
      EXPECT_TRUE(put_key(*machine, {'k', 37}));
      std::optional<Keystroke> key = take_key(*machine).keystroke;
      ASSERT_TRUE(key);
      EXPECT_EQ(key->code, 'k');
    }
  }
}

// One side of the ring in a child process, struck down with SIGKILL wherever it happens to be
// while the test works the other side flat out. The test's side never hangs, and the keys that
// come out are the writer's in order: none lost but those the killed reader took, none twice,
// none made up.
enum class Struck { writer, reader };

struct StruckSide {
  const char* name;
  Struck side;
};

class RingSideKilled : public ::testing::TestWithParam<StruckSide> {
 protected:
  // The codes are single bytes, so 2000 keys run through all 256 values more than seven times and
  // through the ring's places far more often.
  static constexpr int kKeysBeforeTheKill = 2000;

  // Takes a key that must follow the one before it.
  void expect_next(std::optional<Keystroke> key) {
    // A failed assertion leaves only this helper, not the test that called it, which is why the
    // loops around it also look at HasFailure.
    ASSERT_TRUE(key);
    // The first key has nothing to be compared with and only sets the start. After that each code
    // is one more than the last, and the cast lets 0 follow 255.
    if (last_code_) {
      EXPECT_EQ(key->code, static_cast<uint8_t>(*last_code_ + 1));
    }
    last_code_ = key->code;
  }

  std::optional<uint8_t> last_code_;
};

TEST_P(RingSideKilled, LeavesTheOtherSideWorking) {
  for (int round = 0; round < 5 && !HasFailure(); ++round) {
    std::optional<SharedMachine> machine = SharedMachine::create();
    ASSERT_TRUE(machine);
    MachineState& ring = machine->state();
    // Every round has a new machine and a new writer that starts at code 0, so the last code of
    // the round before must not count.
    last_code_.reset();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block: both sides loop until the signal ends them, so it cannot
    // run on into the rest of the test.
    if (child == 0) {
      if (GetParam().side == Struck::writer) {
        // Five keys typed ahead at a time, never more than the ring has room for.
        for (uint8_t code = 0;;) {
          // At most ten waiting keys leave five of the fifteen places free, and the reader can
          // only free more before the group goes in. A refused key would leave a gap in the codes
          // that looks like a lost key.
          if (keys_waiting(ring) > 10) continue;
          std::vector<TypedKey> group;
          for (int i = 0; i < 5; ++i) group.push_back({{code++, 0}, false});
          put_typed_ahead(ring, group);
        }
      }
      for (;;) take_key(ring);
    }
    if (GetParam().side == Struck::writer) {
      for (int taken = 0; taken < kKeysBeforeTheKill && !HasFailure();) {
        if (std::optional<Keystroke> key = take_key(ring).keystroke) {
          expect_next(key);
          ++taken;
        }
      }
      kill(child, SIGKILL);
      // Waiting for the child makes sure that it is gone before the ring is checked, so nothing
      // else touches the ring from here on.
      ASSERT_EQ(waitpid(child, nullptr, 0), child);
      // What the writer had put in before it died must still follow in order. The ring holds
      // fifteen keys at most, so sixteen turns are enough to empty it.
      for (int i = 0; i < 16 && input_waiting(ring); ++i) expect_next(take_key(ring).keystroke);
      EXPECT_FALSE(input_waiting(ring)) << "round " << round;
    } else {
      uint8_t code = 0;
      for (int put = 0; put < kKeysBeforeTheKill;) {
        // A full ring refuses the key, and the same code is tried again until it goes in, so the
        // codes in the ring have no gaps.
        if (put_key(ring, {code, 0})) {
          ++code;
          ++put;
        }
      }
      kill(child, SIGKILL);
      ASSERT_EQ(waitpid(child, nullptr, 0), child);
      // Counts the keys the ring still accepts after the reader's death. The limit of 16 ends the
      // loop even if the ring never refuses.
      int refused_after = 0;
      while (put_key(ring, {code, 0}) && refused_after < 16) {
        ++code;
        ++refused_after;
      }
      EXPECT_EQ(keys_waiting(ring), 15) << "the ring fills, and then it refuses";
      // The reader took an unknown number of keys, so the first one here may have any code. The
      // fourteen after it must each follow the one before.
      for (int i = 0; i < 15; ++i) expect_next(take_key(ring).keystroke);
      // The code variable holds the next code to put in, so the last one that went in is one less:
      // after exactly 2000 keys it would be 208, and the last key 207.
      EXPECT_EQ(last_code_, static_cast<uint8_t>(code - 1)) << "the last key put in comes out last";
    }
    EXPECT_TRUE(put_key(ring, {'k', 37}));
    std::optional<Keystroke> key = take_key(ring).keystroke;
    ASSERT_TRUE(key);
    EXPECT_EQ(key->code, 'k');
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, RingSideKilled,
                         ::testing::Values(StruckSide{"TheWriter", Struck::writer},
                                           StruckSide{"TheReader", Struck::reader}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The environment belongs to the whole process, so the variable is removed after each test and
// cannot reach the next.
class InheritedVariable : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv(kMachineFdVariable); }
};

TEST_F(InheritedVariable, OnlyAWholeNonNegativeNumberNamesADescriptor) {
  struct Case {
    const char* value;
    std::optional<int> fd;
  };
  // The whole text has to be digits: a leading blank or trailing letter, which the C library's
  // number parsing would let pass, makes it name nothing. The last value is too large for an int.
  const Case cases[] = {
      {"7", 7}, {"0", 0}, {"", std::nullopt}, {"-3", std::nullopt},
      {"7x", std::nullopt}, {" 7", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    setenv(kMachineFdVariable, c.value, 1);
    EXPECT_EQ(inherited_machine_fd(), c.fd) << '"' << c.value << '"';
  }
  // A variable that is not set is a case of its own, apart from the empty value above.
  unsetenv(kMachineFdVariable);
  EXPECT_EQ(inherited_machine_fd(), std::nullopt);
}

TEST_F(InheritedVariable, NamesTheMachineToAttach) {
  std::optional<SharedMachine> machine = SharedMachine::create();
  ASSERT_TRUE(machine);
  // The row is set to 17 before the attach, so finding it afterwards shows that the variable led
  // to this machine and not to a new one.
  machine->state().video.cursor_row = 17;
  setenv(kMachineFdVariable, std::to_string(machine->fd()).c_str(), 1);
  std::optional<SharedMachine> inherited = SharedMachine::attach_inherited();
  ASSERT_TRUE(inherited);
  EXPECT_EQ(inherited->state().video.cursor_row, 17);
}

}  // namespace
}  // namespace pq
