#pragma once
// A suite program on a shared machine of its own, as the launcher runs it, with this process as
// its monitor: it puts keys in one per program wait, as the headless player does, and reads the
// program's costs. The program dies with the benchmark (PR_SET_PDEATHSIG).

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "machine/keyboard_buffer.h"
#include "machine/machine.h"
#include "machine/shared_machine.h"
#include "monitor/pc_keyboard.h"

namespace pq::bench {

class ProgramOnMachine {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts `program` in the folder `drive` and waits until it first waits for a key.
  ProgramOnMachine(const std::filesystem::path& program, const std::filesystem::path& drive) {
    machine_ = SharedMachine::create();
    if (!machine_) return;
    std::string variable = std::string(kMachineFdVariable) + "=" + std::to_string(machine_->fd());
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent || chdir(drive.c_str()) != 0) _exit(127);
      putenv(variable.data());
      const std::string name = program.filename().string();
      execl(program.c_str(), name.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    waiting_ = wait_for_wait(0);
  }
  ~ProgramOnMachine() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  ProgramOnMachine(const ProgramOnMachine&) = delete;
  ProgramOnMachine& operator=(const ProgramOnMachine&) = delete;

  bool waiting() const { return waiting_; }
  pid_t pid() const { return pid_; }
  MachineState& machine() { return machine_->state(); }
  uint32_t waits() { return machine().keyboard.waits.load(); }

  // Sleeps until the program finds the ring empty after `seen` was read; false after 60 s.
  bool wait_for_wait(uint32_t seen) {
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (!wait_for_program_wait(machine(), seen, std::chrono::microseconds(100'000))) {
      if (Clock::now() > give_up) return false;
    }
    return true;
  }

  // Puts the key of `code` in and waits until the program has handled it and waits again.
  bool type(uint8_t code) {
    const uint32_t seen = waits();
    put_key(machine(), keystroke_for_character(code));
    return wait_for_wait(seen);
  }
  bool type(const std::string& text) {
    for (char c : text) {
      if (!type(static_cast<uint8_t>(c))) return false;
    }
    return true;
  }

  // The program's peak resident memory so far, in MB (VmHWM); -1 when it cannot be read.
  double peak_rss_mb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;  // given in kB
    }
    return -1;
  }

 private:
  std::optional<SharedMachine> machine_;
  pid_t pid_ = -1;
  bool waiting_ = false;
};

// The suite's programs that this build has, by what a row calls them, and a drive folder with
// all of them under their DOS names and a small poster, removed with it.
struct SuiteProgram {
  const char* shown;     // "the menu"
  const char* dos_name;  // "PQMENU.EXE"
  const char* path;
};

inline std::vector<SuiteProgram> suite_programs() {
  std::vector<SuiteProgram> programs;
#ifdef PQ_PQMENU_EXE
  programs.push_back({"the menu", "PQMENU.EXE", PQ_PQMENU_EXE});
#endif
#ifdef PQ_PQEDIT_EXE
  programs.push_back({"the editor", "PQEDIT.EXE", PQ_PQEDIT_EXE});
#endif
#ifdef PQ_PQSHOW_EXE
  programs.push_back({"the displayer's name box", "PQSHOW.EXE", PQ_PQSHOW_EXE});
#endif
  return programs;
}

class SuiteDrive {
 public:
  explicit SuiteDrive(const std::string& purpose)
      : folder_(std::filesystem::temp_directory_path() /
                ("pq_" + purpose + "_" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    for (const SuiteProgram& program : suite_programs()) {
      std::filesystem::create_symlink(program.path, folder_ / program.dos_name);
    }
    std::ofstream(folder_ / "CAT.PIC", std::ios::binary) << " * \r\n***\r\n\x1a";
  }
  ~SuiteDrive() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  SuiteDrive(const SuiteDrive&) = delete;
  SuiteDrive& operator=(const SuiteDrive&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace pq::bench
