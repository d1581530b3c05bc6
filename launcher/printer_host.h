#pragma once
// The launcher's side of LPT1: it puts the chosen printer behind the machine's port before the
// chain starts, passes each print run that a program hands over on to the print queue while the
// suite runs, and says at the end where what was printed went.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "machine/machine_state.h"
#include "launcher/printer_choice.h"

namespace pq {

// The choice the launcher makes without --printer: the default queue when the system has one,
// else LPT1.TXT in the drive folder.
PrinterChoice default_printer_choice(const std::filesystem::path& drive);

class PrinterHost {
 public:
  // Sets the machine's port up. Empty, with `error` set, when the spool cannot be made.
  static std::unique_ptr<PrinterHost> start(MachineState& machine, const PrinterChoice& choice,
                                            const std::optional<PrinterFaultChoice>& fault,
                                            std::string* error);
  PrinterHost(const PrinterHost&) = delete;
  PrinterHost& operator=(const PrinterHost&) = delete;
  ~PrinterHost();

  // After the chain has ended: passes on every run still in the spool (also one a killed
  // program never handed over) and gives the lines for standard error: where what was printed
  // went, and every job that the queue refused with the file that keeps it. Nothing when
  // nothing was printed.
  std::vector<std::string> finish();

 private:
  PrinterHost(MachineState& machine, PrinterChoice choice) : machine_(machine), choice_(choice) {}
  void watch_spool();
  void pass_on_runs(bool at_end);

  MachineState& machine_;
  PrinterChoice choice_;
  std::filesystem::path spool_;
  std::thread watcher_;
  std::atomic<bool> stopping_{false};
  int jobs_ = 0;
  std::vector<std::string> refusals_;
  bool finished_ = false;
};

}  // namespace pq
