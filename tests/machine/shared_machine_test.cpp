#include "machine/shared_machine.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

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

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_FALSE(SharedMachine::attach(pipe_ends[0])) << "not a file";
  close(pipe_ends[0]);
  close(pipe_ends[1]);

  int small = file_of_size(100);
  EXPECT_FALSE(SharedMachine::attach(small)) << "wrong size";
  close(small);

  int zeroed = file_of_size(sizeof(MachineState));
  EXPECT_FALSE(SharedMachine::attach(zeroed)) << "right size, never powered on";
  close(zeroed);

  std::optional<SharedMachine> stale = SharedMachine::create();
  ASSERT_TRUE(stale);
  stale->state().layout_version = kMachineLayoutVersion + 1;
  EXPECT_FALSE(SharedMachine::attach(stale->fd())) << "a machine of another layout";
}

class InheritedVariable : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv(kMachineFdVariable); }
};

TEST_F(InheritedVariable, OnlyAWholeNonNegativeNumberNamesADescriptor) {
  struct Case {
    const char* value;
    std::optional<int> fd;
  };
  const Case cases[] = {
      {"7", 7}, {"0", 0}, {"", std::nullopt}, {"-3", std::nullopt},
      {"7x", std::nullopt}, {" 7", std::nullopt}, {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    setenv(kMachineFdVariable, c.value, 1);
    EXPECT_EQ(inherited_machine_fd(), c.fd) << '"' << c.value << '"';
  }
  unsetenv(kMachineFdVariable);
  EXPECT_EQ(inherited_machine_fd(), std::nullopt);
}

TEST_F(InheritedVariable, NamesTheMachineToAttach) {
  std::optional<SharedMachine> machine = SharedMachine::create();
  ASSERT_TRUE(machine);
  machine->state().video.cursor_row = 17;
  setenv(kMachineFdVariable, std::to_string(machine->fd()).c_str(), 1);
  std::optional<SharedMachine> inherited = SharedMachine::attach_inherited();
  ASSERT_TRUE(inherited);
  EXPECT_EQ(inherited->state().video.cursor_row, 17);
}

}  // namespace
}  // namespace pq
