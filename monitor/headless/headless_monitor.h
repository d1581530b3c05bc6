#pragma once
// The monitor for tests and automation: plays a key script, writes screen dumps, and ends the
// chain when the script is played out, the chain ends by itself or the time is up.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "monitor/headless/key_script.h"
#include "monitor/monitor.h"

namespace pq {

// Exit status of the launcher when the time ran out, as timeout(1) gives.
inline constexpr int kTimedOutStatus = 124;
// Exit status of the launcher when a dump could not be written, however the run ended: the
// dumps that automation compares are not all there.
inline constexpr int kDumpFailedStatus = 3;

struct HeadlessSettings {
  std::optional<std::string> keys_file;  // "-" for standard input; none plays an empty script
  std::optional<std::filesystem::path> dump_folder;  // none: dumps are not written
  std::chrono::milliseconds timeout{30'000};
  // Called each time the program waits for a key (none: nothing).
  std::function<void()> program_waits;
};

// Reads and checks a key script ("-" for standard input). Empty, with `error` saying why
// ("FILE:LINE:COLUMN: message" for a script error), when it cannot.
std::optional<KeyScript> load_key_script(const std::string& file, std::string* error);

// Makes the dump folder if it is not there. False, with `error` saying why, when it cannot.
bool make_dump_folder(const std::filesystem::path& folder, std::string* error);

// Reads and checks the script and makes the dump folder. Empty, with `error` saying why
// ("FILE:LINE:COLUMN: message" for a script error), when it cannot.
std::unique_ptr<Monitor> make_headless_monitor(const HeadlessSettings& settings,
                                               MachineState& machine, std::string* error);

class HeadlessMonitor : public Monitor {
 public:
  HeadlessMonitor(MachineState& machine, KeyScript script,
                  std::optional<std::filesystem::path> dump_folder,
                  std::chrono::milliseconds timeout, std::function<void()> program_waits = {})
      : machine_(machine),
        script_(std::move(script)),
        dump_folder_(std::move(dump_folder)),
        timeout_(timeout),
        program_waits_(std::move(program_waits)) {}

  int watch(ProgramChain& chain) override;

 private:
  int play(ProgramChain& chain);
  void take_dump(const std::string& name);

  MachineState& machine_;
  KeyScript script_;
  std::optional<std::filesystem::path> dump_folder_;
  std::chrono::milliseconds timeout_;
  std::function<void()> program_waits_;
  bool dump_failed_ = false;
};

}  // namespace pq
