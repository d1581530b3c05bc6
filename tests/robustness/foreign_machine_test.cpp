// A suite program started with a machine descriptor in its environment that is not ours: no
// number, a descriptor that is not open, a terminal or /dev/null, a pipe, a folder, a file of
// another size, a file of the right size never powered on, a powered-on image it may only read,
// one with a field out of its range.
// The program (marked as started over by its launcher already) says that the variable names no
// machine and how to start the suite, and ends with status 1; it neither crashes nor writes a
// byte into what the descriptor names.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace pq::test {
namespace {

namespace fs = std::filesystem;

struct ForeignDescriptor {
  const char* name;
  // Opens what the descriptor names (in the test's scratch folder); -1 for none.
  int (*open)(const fs::path& scratch);
  // The variable's value, when it is no descriptor the test opened.
  const char* value;
};

void PrintTo(const ForeignDescriptor& value, std::ostream* out) { *out << '"' << value.name << '"'; }

int file_of(const fs::path& path, const std::string& bytes, int flags) {
  std::ofstream(path, std::ios::binary) << bytes;
  return ::open(path.c_str(), flags);
}

std::string powered_on_image(void (*spoil)(MachineState&) = nullptr) {
  std::unique_ptr<MachineState> machine = make_private_machine();
  if (spoil) spoil(*machine);
  return std::string(reinterpret_cast<const char*>(machine.get()), sizeof(MachineState));
}

const ForeignDescriptor kDescriptors[] = {
    {"NoNumber", nullptr, "machine"},
    {"Negative", nullptr, "-1"},
    {"NotOpen", nullptr, "987"},
    {"DevNull", [](const fs::path&) { return ::open("/dev/null", O_RDWR); }, nullptr},
    {"Pipe",
     [](const fs::path&) {
       int ends[2];
       return pipe(ends) == 0 ? ends[0] : -1;
     },
     nullptr},
    {"Folder", [](const fs::path& scratch) { return ::open(scratch.c_str(), O_RDONLY | O_DIRECTORY); }, nullptr},
    {"SmallFile", [](const fs::path& scratch) { return file_of(scratch / "small", std::string(100, 'x'), O_RDWR); },
     nullptr},
    {"NeverPoweredOn",
     [](const fs::path& scratch) { return file_of(scratch / "zeros", std::string(sizeof(MachineState), '\0'), O_RDWR); },
     nullptr},
    {"ReadOnlyImage",
     [](const fs::path& scratch) { return file_of(scratch / "image", powered_on_image(), O_RDONLY); }, nullptr},
    // Powered on, but with a field out of its range, which the program would index by.
    {"RingHeadAt200",
     [](const fs::path& scratch) {
       return file_of(scratch / "image", powered_on_image([](MachineState& m) { m.keyboard.head = 200; }), O_RDWR);
     },
     nullptr},
    {"CursorOffTheScreen",
     [](const fs::path& scratch) {
       return file_of(scratch / "image", powered_on_image([](MachineState& m) { m.video.cursor_row = 90; }), O_RDWR);
     },
     nullptr},
};

class ForeignMachine : public testing::TestWithParam<ForeignDescriptor> {
 protected:
  CurrentTempFolder scratch_;
};

TEST_P(ForeignMachine, IsRefusedAndTheProgramSaysHowToStartTheSuite) {
  const ForeignDescriptor& descriptor = GetParam();
  const int fd = descriptor.open ? descriptor.open(scratch_.path()) : -1;
  if (descriptor.open) {
    ASSERT_GE(fd, 0);
  }
  std::vector<std::string> before;
  for (const auto& entry : fs::directory_iterator(scratch_.path())) {
    if (entry.is_regular_file()) before.push_back(read_host_file(entry.path()));
  }

  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (!text.starts_with("PIXELQUILTER_")) environment.push_back(text);
  }
  environment.push_back("PIXELQUILTER_MACHINE_FD=" + (descriptor.open ? std::to_string(fd) : std::string(descriptor.value)));
  // Marked as started over already, so that it does not start the launcher beside it.
  environment.push_back("PIXELQUILTER_STARTED_OVER=1");
  int errors[2];
  ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
  const pid_t program = fork();
  if (program == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(errors[1], STDERR_FILENO);
    const int null_fd = ::open("/dev/null", O_RDWR);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    std::vector<char*> envp;
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(PQ_EDITOR_EXE), nullptr};
    execve(PQ_EDITOR_EXE, argv, envp.data());
    _exit(127);
  }
  close(errors[1]);
  if (fd >= 0) close(fd);

  std::string said;
  pollfd ready{errors[0], POLLIN, 0};
  while (poll(&ready, 1, 10'000) > 0) {
    char buffer[256];
    const ssize_t got = read(errors[0], buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, static_cast<size_t>(got));
  }
  close(errors[0]);
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status << ": " << said;
  EXPECT_NE(said.find("PIXELQUILTER_MACHINE_FD names none"), std::string::npos) << said;
  EXPECT_NE(said.find("Start the suite with the launcher"), std::string::npos) << said;

  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(scratch_.path())) {
    if (entry.is_regular_file()) after.push_back(read_host_file(entry.path()));
  }
  EXPECT_EQ(after, before) << "a file the descriptor named was written";
}

INSTANTIATE_TEST_SUITE_P(Editor, ForeignMachine, testing::ValuesIn(kDescriptors),
                         [](const testing::TestParamInfo<ForeignDescriptor>& d) { return std::string(d.param.name); });

}  // namespace
}  // namespace pq::test
