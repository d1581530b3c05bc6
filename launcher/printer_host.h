#pragma once
// The launcher's side of LPT1: it checks the chosen printer and puts it behind the machine's
// port before the chain starts, passes each print run that a program hands over on to the print
// queue or into a PDF while the suite runs, tells the person at the screen what became of each
// (the notice board), and says at the end where what was printed went.
//
// Print runs wait in the launcher's own print spool (launcher/print_spool.h) until they are
// passed on.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "launcher/print_spool.h"
#include "launcher/printer_choice.h"
#include "machine/machine_state.h"
#include "monitor/notice_board.h"

namespace pq {

struct PrinterSettings {
  // None: the system's default queue, asked for at the first print run, else a PDF for each
  // run in the printout folder beside the drive.
  std::optional<PrinterChoice> choice;
  std::filesystem::path drive;
  std::optional<PrinterFaultChoice> fault;
  NoticeBoard* notices = nullptr;  // where the person is told of each print run
  // The folder of the suite's programs, which holds its PDF writer.
  std::filesystem::path programs_folder;
};

// Where the PDFs go without a print queue: "printouts" beside the drive folder.
std::filesystem::path default_printout_folder(const std::filesystem::path& drive);

class PrinterHost {
 public:
  struct Refusal {
    int status = 1;  // 2: the chosen printer cannot be used
    std::string message;
  };
  // Checks the printer and sets the machine's port up; `said` gets what the launcher says at
  // start (a print server that did not answer, runs an earlier launcher left). Empty, with
  // `refusal` set, when the printer cannot be used or the spool cannot be made.
  static std::unique_ptr<PrinterHost> start(MachineState& machine, const PrinterSettings& settings,
                                            Refusal* refusal, std::vector<std::string>* said);
  PrinterHost(const PrinterHost&) = delete;
  PrinterHost& operator=(const PrinterHost&) = delete;
  ~PrinterHost();

  // Starts passing the runs that programs hand over on, on a thread of its own, as they come;
  // the runs taken over at start go first. The launcher starts it once the chain has started,
  // since a process of one thread forks faster. Nothing after `finish`.
  void watch();
  // The same once there is something to pass on or tell: runs taken over at start, or
  // something a program printed since. For a monitor that shows no notices, which calls it
  // whenever a program waits: most runs print nothing, and a thread costs a start a tenth of a
  // millisecond. What comes after the last call is passed on by `finish`.
  void watch_once_printed();

  // After the chain has ended: passes on every run still in the spool (also one a killed
  // program never handed over) and gives the lines for standard error: where what was printed
  // went, and every job that was refused with the file that keeps it. Nothing when nothing was
  // printed. Safe from any thread; only the first call does the work, later ones give nothing.
  std::vector<std::string> finish();

 private:
  struct Destination;
  PrinterHost(MachineState& machine, const PrinterSettings& settings);
  bool check_choice(Refusal* refusal, std::vector<std::string>* said);
  bool make_spool(Refusal* refusal);
  void take_over_left_runs(std::vector<std::string>* said);
  void watch_spool();
  void pass_on_runs(bool at_end);
  void pass_on(const std::filesystem::path& run, const std::string& title);
  std::optional<std::string> deliver(const std::string& bytes, const std::filesystem::path& run,
                                     const std::string& title, std::string* went_to);
  std::optional<std::string> submit(const std::filesystem::path& file, const std::string& queue,
                                    const std::string& title, bool raw);
  const Destination& destination();
  void tell_of_sink();
  void notice(const std::string& text);

  MachineState& machine_;
  PrinterSettings settings_;
  std::string file_path_;  // the file sink, its links resolved
  std::unique_ptr<Destination> destination_;  // spooled runs: where they go; null until known
  std::unique_ptr<PrintSpool> spool_;  // spooled runs only
  std::thread watcher_;
  std::atomic<bool> stopping_{false};
  uint32_t told_file_runs_ = 0;
  uint32_t told_failures_ = 0;
  // The port's counts at start, and whether runs were taken over then: what
  // `watch_once_printed` looks for a change of.
  uint32_t handed_over_at_start_ = 0;
  uint32_t file_runs_at_start_ = 0;
  uint32_t failures_at_start_ = 0;
  bool took_over_runs_ = false;
  std::atomic<bool> watching_{false};
  int jobs_ = 0;
  bool server_stalled_ = false;
  std::vector<std::string> pdf_files_;
  std::vector<std::string> refusals_;
  std::mutex finish_mutex_;
  bool finished_ = false;
};

}  // namespace pq
