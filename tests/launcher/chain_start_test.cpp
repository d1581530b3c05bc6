// A program of the chain dies with its launcher: the menu sleeps in its key poll until a key
// comes, and a launcher that is killed feeds it none, so the chain must end with it.
#include "launcher/chain_start.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "machine/shared_machine.h"

namespace pq {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The exit of process `pid` (a child of this process), or -1 when it has not ended in `limit`.
int end_of(pid_t pid, std::chrono::seconds limit) {
  const auto until = Clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > until) return -1;
    std::this_thread::sleep_for(5ms);
  }
  return status;
}

TEST(ChainStart, AWaitingProgramDiesWithItsLauncher) {
  // Orphans of this test come back to it, so it can see how the menu ended.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::optional<SharedMachine> machine = SharedMachine::create();
  ASSERT_TRUE(machine.has_value());
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t launcher = fork();
  if (launcher == 0) {
    // A launcher that starts the menu and then only sleeps.
    close(report[0]);
    std::string error;
    const std::filesystem::path menu(PQ_MENU_EXE);
    std::optional<ProgramChain> chain = start_chain(menu, menu.parent_path(), machine->fd(), -1, &error);
    const pid_t chain_pid = chain ? chain->pid() : -1;
    ssize_t ignored = write(report[1], &chain_pid, sizeof chain_pid);
    (void)ignored;
    for (;;) pause();
  }
  close(report[1]);
  pid_t menu = -1;
  ASSERT_EQ(read(report[0], &menu, sizeof menu), static_cast<ssize_t>(sizeof menu));
  close(report[0]);
  ASSERT_GT(menu, 0) << "the launcher could not start the menu";

  // The menu draws its screen and goes to sleep in its key poll.
  const auto until = Clock::now() + 10s;
  while (machine->state().keyboard.waits.load() == 0 && Clock::now() < until) std::this_thread::sleep_for(1ms);
  ASSERT_GT(machine->state().keyboard.waits.load(), 0u) << "the menu never waited for a key";

  kill(launcher, SIGKILL);
  waitpid(launcher, nullptr, 0);
  const int status = end_of(menu, 10s);
  if (status == -1) kill(menu, SIGKILL);
  ASSERT_NE(status, -1) << "the menu outlived its launcher";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace pq
