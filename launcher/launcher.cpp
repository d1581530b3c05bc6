#include "launcher/launcher.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "host/disk_drives.h"
#include "host/suite_layout.h"
#include "machine/shared_machine.h"
#include "monitor/host_folder.h"
#ifdef PQ_WITH_WINDOW_AND_TERMINAL
#include "monitor/terminal/terminal_guardian.h"
#endif
#include "launcher/chain_start.h"
#include "launcher/drive_folder.h"
#include "launcher/ending_signals.h"
#include "launcher/launcher_options.h"
#include "launcher/monitors_hand_over.h"
#include "launcher/monitor_choice.h"
#include "launcher/printer_host.h"
#include "launcher/program_news.h"
#include "launcher/sample_posters.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "pixelquilter: %s\n", message.c_str());
  return status;
}

// The launcher's own executable, from which the programs and the samples are found. The part
// with the monitors stands among the programs, and finds the command as they do.
fs::path find_launcher_executable() {
  std::error_code failure;
  std::optional<fs::path> own = own_executable();
  if (!own) return fs::current_path(failure) / kLauncherName;
  if (own->filename() == kMonitorsLauncherName) {
    return launcher_of_program(*own);
  }
  return *own;
}

// Looked up once: the start asks for it at every step.
const fs::path& launcher_executable() {
  static const fs::path launcher = find_launcher_executable();
  return launcher;
}


void say(const std::string& line) { std::fprintf(stderr, "pixelquilter: %s\n", line.c_str()); }

std::string joined_names(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

// The drive folder: --dir as it was set up, or a plain folder of posters with the programs
// linked in; else the launcher's own, made ready.
std::optional<fs::path> drive_for(const LauncherOptions& options, std::string* error) {
  if (options.dir) {
    if (std::optional<std::string> problem = folder_problem(*options.dir, FolderUse::read)) {
      *error = *options.dir + ": " + *problem;
      return std::nullopt;
    }
    std::optional<std::vector<std::string>> linked = link_programs_into_plain_folder(
        *options.dir, programs_folder_of_launcher(launcher_executable()), error);
    if (!linked) return std::nullopt;
    if (!linked->empty()) {
      say(*options.dir + " held none of the suite's programs: linked " + joined_names(*linked) +
          " into it");
    }
    return fs::path(*options.dir);
  }
  std::optional<fs::path> drive = default_drive_folder();
  if (!drive) {
    *error = "neither XDG_DATA_HOME nor HOME is set; give the drive folder with --dir";
    return std::nullopt;
  }
  const fs::path& launcher = launcher_executable();
  std::vector<std::string> news;
  const bool prepared =
      prepare_drive_folder(*drive, programs_folder_of_launcher(launcher), error, &news);
  for (const std::string& line : news) say(line);
  if (!prepared) return std::nullopt;
  for (const std::string& problem : give_sample_posters(*drive, samples_folder_of_launcher(launcher))) {
    std::fprintf(stderr, "pixelquilter: %s\n", problem.c_str());
  }
  return drive;
}

// The --drive folders, made absolute (the programs run in the drive folder) and handed down the
// chain in the environment; every one must be a folder.
bool mount_drives(const LauncherOptions& options, std::string* error) {
  std::map<char, std::string> mounts;
  for (const auto& [letter, folder] : options.drives) {
    if (std::optional<std::string> problem = folder_problem(folder, FolderUse::read)) {
      *error = "--drive " + std::string(1, letter) + ": " + folder + ": " + *problem;
      return false;
    }
    std::error_code failure;
    mounts[letter] = fs::absolute(folder, failure).lexically_normal().string();
  }
  publish_drive_mounts(mounts);
  return true;
}

// The launcher's last words (where what was printed went) are said once, by whoever ends it
// first: the main thread after the monitor, or the thread that took an ending signal. The
// signal's thread says them and ends the process while it holds the lock, so a main thread that
// comes second waits for that end instead of leaving before the words are out.
class LastWords {
 public:
  void set_printer(PrinterHost* printer) {
    std::lock_guard lock(mutex_);
    printer_ = printer;
  }
  void set_chain(pid_t chain) { chain_.store(chain); }

  void say() {
    std::lock_guard lock(mutex_);
    say_locked();
  }

  // SIGINT, SIGTERM or SIGHUP: the programs are ended, the print runs handed over, and the
  // launcher ends with 128 and the signal's number.
  [[noreturn]] void end_by_signal(int number) {
    std::lock_guard lock(mutex_);
    if (const pid_t chain = chain_.load(); chain > 0) {
      kill(-chain, SIGKILL);
      // The first program's end, without reaping it (the monitor's ProgramChain does): once it
      // is gone, nothing writes to the print runs any more.
      siginfo_t info{};
      while (waitid(P_PID, static_cast<id_t>(chain), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
      }
    }
    say_locked();
    std::fflush(stderr);
    _exit(128 + number);
  }

 private:
  void say_locked() {
    if (said_ || printer_ == nullptr) return;
    said_ = true;
    for (const std::string& line : printer_->finish()) std::fprintf(stderr, "pixelquilter: %s\n", line.c_str());
  }

  std::mutex mutex_;
  PrinterHost* printer_ = nullptr;
  std::atomic<pid_t> chain_{0};
  bool said_ = false;
};

}  // namespace

int run_launcher(const std::vector<std::string>& arguments) {
  if (std::optional<int> answered = answer_from_command_line(arguments)) return *answered;
  auto parsed = parse_launcher_options(arguments);
  const LauncherOptions& options = std::get<LauncherOptions>(parsed);

  std::optional<MonitorKind> kind = choose_monitor_here(options);
  if (!kind) return fail(kUsageStatus, kNothingCanShow);
#ifdef PQ_WITH_WINDOW_AND_TERMINAL
  // Before anything is started: the guardian must be a process of one thread.
  if (*kind == MonitorKind::terminal) keep_terminal_in_a_guardian();
#endif
  std::string error;
  std::optional<fs::path> drive = drive_for(options, &error);
  if (!drive) return fail(kUsageStatus, error);
  if (!mount_drives(options, &error)) return fail(kUsageStatus, error);
  std::optional<fs::path> program = find_first_program(
      *drive, options.program, programs_folder_of_launcher(launcher_executable()), &error);
  if (!program) return fail(kUsageStatus, error);
  std::optional<SharedMachine> machine = SharedMachine::create(&error);
  if (!machine) return fail(1, "cannot make the machine: " + error);
  // Before any thread starts, so that every thread leaves the signals to the one that waits
  // for them. The terminal monitor takes them itself, to give the terminal back first.
  static LastWords last_words;
  std::unique_ptr<EndingSignals> signals;
  if (*kind != MonitorKind::terminal) {
    signals = EndingSignals::start([](int number) { last_words.end_by_signal(number); });
  }
  NoticeBoard notices;
  PrinterHost::Refusal refusal;
  std::vector<std::string> said;
  std::unique_ptr<PrinterHost> printer = PrinterHost::start(
      machine->state(),
      PrinterSettings{options.printer, *drive, options.printer_fault, &notices,
                      programs_folder_of_launcher(launcher_executable())},
      &refusal, &said);
  for (const std::string& line : said) std::fprintf(stderr, "pixelquilter: %s\n", line.c_str());
  if (!printer) return fail(refusal.status, refusal.message);
  last_words.set_printer(printer.get());
  // Every way out from here says them: the runs a killed launcher left and were taken over go
  // out even when no program runs.
  struct SayAtEnd {
    ~SayAtEnd() { last_words.say(); }
  } say_at_end;
  // What the programs tell the person (a rescued drawing) goes on the board the monitors show.
  // The headless monitor shows none, and a program's news is on its standard error as well.
  // The relay's thread starts with the launcher's others; the news word is read before any
  // program runs, so that it misses none.
  std::optional<ProgramNewsRelay> program_news;
  const uint32_t news_told = machine->state().news.serial.load();
  std::shared_ptr<KeyRecorder> record;
  std::unique_ptr<Monitor> monitor =
      make_monitor(*kind, options, *drive, machine->state(), &notices, &error, &record,
                   [&printer] { printer->watch_once_printed(); });
  if (!monitor) return fail(kUsageStatus, error);
  std::optional<ProgramChain> chain =
      start_chain(*program, *drive, machine->fd(), monitor->chain_output(), &error);
  if (!chain) {
    // The monitor gives the terminal back first, so that the message is not drawn over.
    monitor.reset();
    return fail(1, error);
  }
  last_words.set_chain(chain->pid());
  if (!monitor->open(&error)) {
    // Nothing of the chain outlives the launcher that could not show it.
    chain->terminate();
    monitor.reset();
    return fail(kUsageStatus, error);
  }
  // The launcher's own threads only now that the chain is started and the window open: Xlib
  // reads the desktop's compose table a character at a time with getc, which takes the file's
  // lock at every character once a process has a second thread. The window, the terminal and
  // the page tell what became of each print run as it happens; the headless monitor shows no
  // notices, and its runs are passed on once a program has printed.
  if (*kind != MonitorKind::headless) program_news.emplace(machine->state(), notices, news_told);
  if (signals) signals->watch();
  if (*kind == MonitorKind::headless) {
    printer->watch_once_printed();
  } else {
    printer->watch();
  }
  int status = 0;
  try {
    status = monitor->watch(*chain);
  } catch (...) {
    chain->terminate();
    throw;
  }
  chain->terminate();
  // The monitor's end (the terminal given back) comes before the last words.
  monitor.reset();
  if (record) {
    record->finish();
    if (record->failed()) status = kRecordFailedStatus;
  }
  return status;
}

}  // namespace pq
