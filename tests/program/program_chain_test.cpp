// A real start of one suite program by another: STARTER records itself and starts TARGET by its
// DOS name, TARGET records itself and ends. The two records must show one process handed on with
// its command line and environment.
//
// The records are compared with each other, not with what the test passed. The chain runs on a
// machine that the test makes and hands down as the launcher does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/machine.h"
#include "host/program_loader.h"
#include "machine/shared_machine.h"
#include "tests/support/temp_folder.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

struct Record {
  std::string pid;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};

Record read_record(const std::string& file_name) {
  Record record;
  std::ifstream in(file_name);
  std::string line;
  while (std::getline(in, line)) {
    const std::string kind = line.substr(0, 4);
    const std::string value = line.size() > 4 ? line.substr(4) : "";
    if (kind == "pid ") record.pid = value;
    if (kind == "arg ") record.arguments.push_back(value);
    if (kind == "env ") record.environment.push_back(value);
  }
  return record;
}

// The test's own environment without what would make a program open a window or a terminal,
// and with a marker to follow down the chain.
std::vector<std::string> chain_environment() {
  std::vector<std::string> environment;
  for (const std::string& entry : current_environment()) {
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "TERM") continue;
    environment.push_back(entry);
  }
  environment.push_back("PQ_CHAIN_MARKER=carried along");
  return environment;
}

// Starts the chain as a child in the current folder; its exit status, or -1 when it did not end
// in time (it is killed then).
int run_chain(const std::vector<std::string>& arguments, std::vector<std::string> environment) {
  std::optional<SharedMachine> machine = SharedMachine::create();
  if (!machine) return -2;
  environment.push_back(std::string(kMachineFdVariable) + "=" + std::to_string(machine->fd()));
  const pid_t child = ::fork();
  if (child == 0) {
    const int null_in = ::open("/dev/null", O_RDONLY);
    const int log = ::open("chain.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null_in, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    execute_image(ProgramImage{"./STARTER.EXE", arguments, environment});
    ::_exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> without_first(const std::vector<std::string>& arguments) {
  return arguments.empty() ? arguments : std::vector<std::string>(arguments.begin() + 1, arguments.end());
}

TEST(ProgramChain, StartProgramHandsTheProcessOnWithItsCommandLineAndEnvironment) {
  CurrentTempFolder folder;
  fs::create_symlink(PQ_STARTER_EXE, "STARTER.EXE");
  fs::create_symlink(PQ_TARGET_EXE, "TARGET.EXE");

  const int status = run_chain({"STARTER.EXE", "alpha", "two words"}, chain_environment());
  std::ifstream log("chain.log");
  const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << output;

  const Record starter = read_record("starter.rec");
  const Record target = read_record("target.rec");
  ASSERT_FALSE(starter.pid.empty()) << "STARTER left no record\n" << output;
  ASSERT_FALSE(target.pid.empty()) << "TARGET left no record\n" << output;
  EXPECT_EQ(target.pid, starter.pid);
  EXPECT_EQ(without_first(target.arguments), without_first(starter.arguments));
  ASSERT_FALSE(target.arguments.empty());
  EXPECT_EQ(fs::path(target.arguments[0]).filename(), "TARGET.EXE");
  EXPECT_EQ(target.environment, starter.environment);
  EXPECT_NE(std::find(target.environment.begin(), target.environment.end(), "PQ_CHAIN_MARKER=carried along"),
            target.environment.end());
}

}  // namespace
}  // namespace pq::test
