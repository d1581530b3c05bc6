#include "launcher/printer_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "launcher/pdf_printout.h"
#include "launcher/print_queue.h"
#include "launcher/print_spool.h"
#include "launcher/printout_text.h"
#include "machine/code_page_437.h"
#include "machine/futex.h"
#include "machine/printer_port.h"
#include "monitor/host_folder.h"
#include "monitor/typed_text.h"

namespace pq {

// Where the spooled runs go, once it is known.
struct PrinterHost::Destination {
  enum class Kind { queue, raw_queue, pdf };
  Kind kind = Kind::pdf;
  std::string queue;             // queue, raw_queue: empty for the default queue
  std::filesystem::path folder;  // pdf
  // As a notice names it: "Printed CAT.PIC to Office-Printer".
  std::string shown() const {
    if (kind == Kind::pdf) return folder.string();
    return queue.empty() ? "the default print queue" : queue;
  }
  // As a sentence of the launcher's last words names it.
  std::string description() const {
    if (kind == Kind::pdf) return "the PDF folder " + folder.string();
    return queue.empty() ? "the default print queue" : "the print queue " + queue;
  }
};

namespace {

namespace fs = std::filesystem;

bool copy_path(const fs::path& path, char (&target)[kPrinterPathBytes]) {
  const std::string text = path.string();
  if (text.size() >= sizeof target) return false;
  std::memcpy(target, text.c_str(), text.size() + 1);
  return true;
}

std::string errno_text(int error) { return std::strerror(error); }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool is_utf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) >> 6) != 2) return false;
    }
    at += length;
  }
  return true;
}

// A title as the person reads it: the host's name when it is UTF-8 (a file named on Linux),
// else its bytes as code page 437, as the programs show them.
std::string shown_title(const std::string& title) {
  if (title.empty()) return "a print run";
  if (is_utf8(title)) return title;
  std::string text;
  for (char c : title) append_utf8(text, unicode_of_cp437(static_cast<uint8_t>(c)));
  return text;
}

// The print queue's name for the job: the poster's, else the suite's (lp's default).
std::string job_title(const std::string& title) { return title.empty() ? "" : shown_title(title); }

// The first free name in the folder for the run's PDF, made there at once so that no other
// print takes it; never through a link, never over a file. The name is the title as the person
// reads it.
int create_pdf_file(const fs::path& folder, const std::string& title, fs::path* made) {
  std::string stem = title.empty() ? "printout" : shown_title(title);
  if (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  for (int number = 1; number < 10000; ++number) {
    const fs::path path = folder / (stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".pdf");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      *made = path;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}


// Why the file sink cannot be used: the folder it goes in, the file itself.
std::optional<std::string> print_file_problem(const fs::path& path) {
  std::error_code failure;
  const fs::file_status status = fs::status(path, failure);
  if (status.type() == fs::file_type::not_found) {
    if (std::optional<std::string> problem = folder_problem(path.parent_path(), FolderUse::write)) {
      return "the folder " + path.parent_path().string() + " " + *problem;
    }
    return std::nullopt;
  }
  if (fs::is_directory(status)) return "is a folder, not a file";
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot be written: " + errno_text(errno);
  close(fd);
  return std::nullopt;
}

}  // namespace

fs::path default_printout_folder(const fs::path& drive) {
  std::error_code failure;
  fs::path absolute = fs::absolute(drive, failure).lexically_normal();
  if (!absolute.has_filename()) absolute = absolute.parent_path();
  return absolute.parent_path() / "printouts";
}

PrinterHost::PrinterHost(MachineState& machine, const PrinterSettings& settings)
    : machine_(machine), settings_(settings) {}

std::unique_ptr<PrinterHost> PrinterHost::start(MachineState& machine, const PrinterSettings& settings,
                                                Refusal* refusal, std::vector<std::string>* said) {
  std::unique_ptr<PrinterHost> host(new PrinterHost(machine, settings));
  PrinterState& printer = machine.printer;
  if (settings.fault) {
    printer.fault = settings.fault->fault;
    printer.fault_after = settings.fault->after;
  }
  if (!host->check_choice(refusal, said)) return nullptr;
  host->told_file_runs_ = printer.file_runs_ended.load();
  host->told_failures_ = printer.sink_failures.load();
  host->handed_over_at_start_ = printer.runs_handed_over.load();
  host->file_runs_at_start_ = host->told_file_runs_;
  host->failures_at_start_ = host->told_failures_;
  const PrinterChoice::Kind kind = settings.choice ? settings.choice->kind : PrinterChoice::Kind::queue;
  if (kind == PrinterChoice::Kind::none) {
    printer.sink = PrinterSink::none;
  } else if (kind == PrinterChoice::Kind::file) {
    if (!copy_path(host->file_path_, printer.path)) {
      *refusal = Refusal{2, "--printer file:" + settings.choice->path + ": the path is too long"};
      return nullptr;
    }
    printer.sink = PrinterSink::file;
  } else {
    if (!host->make_spool(refusal)) return nullptr;
    printer.sink = PrinterSink::spool;
  }
  host->take_over_left_runs(said);
  return host;
}

// Under the lock of `finish`, which an ending signal's thread may call at any moment.
void PrinterHost::watch() {
  std::lock_guard lock(finish_mutex_);
  if (finished_ || watching_.load() || machine_.printer.sink == PrinterSink::none) return;
  watching_.store(true);
  watcher_ = std::thread([this] { watch_spool(); });
}

void PrinterHost::watch_once_printed() {
  if (watching_.load()) return;
  const PrinterState& printer = machine_.printer;
  if (took_over_runs_ || printer.runs_handed_over.load() != handed_over_at_start_ ||
      printer.file_runs_ended.load() != file_runs_at_start_ ||
      printer.sink_failures.load() != failures_at_start_) {
    watch();
  }
}

// Every target named on the command line is tried before anything runs; the default queue is
// asked for only when something is printed.
bool PrinterHost::check_choice(Refusal* refusal, std::vector<std::string>* said) {
  if (!settings_.choice) return true;
  const PrinterChoice& choice = *settings_.choice;
  const std::string named = [&] {
    switch (choice.kind) {
      case PrinterChoice::Kind::file: return "--printer file:" + choice.path;
      case PrinterChoice::Kind::pdf: return "--printer pdf:" + choice.path;
      case PrinterChoice::Kind::queue: return std::string("--printer lp") + (choice.queue.empty() ? "" : ":" + choice.queue);
      case PrinterChoice::Kind::raw_queue: return std::string("--printer lp-raw") + (choice.queue.empty() ? "" : ":" + choice.queue);
      case PrinterChoice::Kind::none: return std::string("--printer none");
    }
    return std::string("--printer");
  }();
  auto refuse = [&](const std::string& why) {
    *refusal = Refusal{2, named + ": " + why};
    return false;
  };
  std::error_code failure;
  switch (choice.kind) {
    case PrinterChoice::Kind::none:
      return true;
    case PrinterChoice::Kind::file: {
      // The programs run in the drive folder; the path means what it meant where the launcher
      // was started, and its links are followed now, once.
      fs::path path = fs::weakly_canonical(fs::absolute(choice.path, failure), failure);
      if (failure) return refuse("no usable path: " + failure.message());
      if (std::optional<std::string> problem = print_file_problem(path)) return refuse(*problem);
      file_path_ = path.string();
      return true;
    }
    case PrinterChoice::Kind::pdf: {
      fs::path folder = fs::weakly_canonical(fs::absolute(choice.path, failure), failure);
      if (failure) return refuse("no usable path: " + failure.message());
      if (std::optional<std::string> problem = folder_problem(folder, FolderUse::write)) {
        return refuse(*problem);
      }
      if (std::optional<std::string> problem = pdf_printout_unavailable(settings_.programs_folder)) {
        return refuse(*problem);
      }
      destination_ = std::make_unique<Destination>(Destination{Destination::Kind::pdf, "", folder});
      return true;
    }
    case PrinterChoice::Kind::queue:
    case PrinterChoice::Kind::raw_queue: {
      const Destination::Kind kind = choice.kind == PrinterChoice::Kind::queue ? Destination::Kind::queue
                                                                               : Destination::Kind::raw_queue;
      QueueAnswer answer = choice.queue.empty() ? default_print_queue() : look_up_print_queue(choice.queue);
      if (answer.kind == QueueAnswer::Kind::unknown) return refuse(answer.why);
      if (answer.kind == QueueAnswer::Kind::no_answer) {
        said->push_back(named + ": " + answer.why + "; what is printed waits for it");
      }
      destination_ = std::make_unique<Destination>(Destination{kind, choice.queue, ""});
      return true;
    }
  }
  return true;
}

bool PrinterHost::make_spool(Refusal* refusal) {
  std::string error;
  spool_ = PrintSpool::make(&error);
  if (!spool_) {
    *refusal = Refusal{1, error};
    return false;
  }
  if (!copy_path(spool_->folder(), machine_.printer.path)) {
    *refusal = Refusal{1, "the print spool's path is too long: " + spool_->folder().string()};
    return false;
  }
  return true;
}

// Runs that a launcher killed before it passed them on are taken over, before any of this
// session's, to go where this session's go. A launcher with no spool of its own (a print file,
// no printer) names them and leaves them where they are.
void PrinterHost::take_over_left_runs(std::vector<std::string>* said) {
  if (!spool_) {
    for (const fs::path& run : runs_left_by_gone_launchers()) {
      said->push_back("a print run that an earlier start left unprinted is kept in " + run.string());
    }
    return;
  }
  const int taken = spool_->take_over_left_runs(&machine_.printer.runs_begun);
  took_over_runs_ = taken > 0;
  if (taken > 0) {
    said->push_back(std::to_string(taken) + (taken == 1 ? " print run" : " print runs") +
                    " that an earlier start left unprinted " + (taken == 1 ? "is" : "are") +
                    " printed now");
  }
}

PrinterHost::~PrinterHost() { finish(); }

void PrinterHost::notice(const std::string& text) {
  if (settings_.notices) settings_.notices->post(text, &machine_);
}

// The watcher sleeps until a run is handed over, the sink refuses, or the launcher stops, with
// no time slice, so a waiting suite does not wake for it. The count is read before the stop is
// looked at, and the stop bumps the count after it is set: a stop that comes after the look
// changes the word, and the sleep is refused.
void PrinterHost::watch_spool() {
  for (;;) {
    const uint32_t seen = machine_.printer.runs_handed_over.load();
    if (stopping_.load()) return;
    tell_of_sink();
    if (machine_.printer.sink == PrinterSink::spool) pass_on_runs(false);
    futex_wait(machine_.printer.runs_handed_over, seen);
  }
}

// What the port alone knows: a run ended in the print file, a write the host refused.
void PrinterHost::tell_of_sink() {
  PrinterState& printer = machine_.printer;
  const uint32_t failures = printer.sink_failures.load();
  if (failures != told_failures_) {
    told_failures_ = failures;
    const std::string where = printer.sink == PrinterSink::file ? file_path_ : spool_->folder().string();
    notice("Printing failed: " + where + ": " + errno_text(printer.sink_errno));
  }
  const uint32_t ended = printer.file_runs_ended.load();
  if (printer.sink == PrinterSink::file && ended != told_file_runs_) {
    told_file_runs_ = ended;
    char title[kPrintTitleBytes];
    std::memcpy(title, printer.file_run_title, sizeof title);
    title[sizeof title - 1] = '\0';
    notice("Printed " + shown_title(title) + " to " + file_path_);
  }
}

void PrinterHost::pass_on_runs(bool at_end) {
  for (const SpoolRun& run : runs_in(spool_->folder(), at_end)) pass_on(run.path, run.name.title);
}

// The default queue is asked for once, at the first run: a launcher that prints nothing never
// waits for the print server.
const PrinterHost::Destination& PrinterHost::destination() {
  if (destination_) return *destination_;
  QueueAnswer answer = default_print_queue();
  if (answer.kind == QueueAnswer::Kind::known) {
    destination_ = std::make_unique<Destination>(Destination{Destination::Kind::queue, answer.queue, ""});
  } else {
    destination_ = std::make_unique<Destination>(
        Destination{Destination::Kind::pdf, "", default_printout_folder(settings_.drive)});
    if (answer.kind == QueueAnswer::Kind::no_answer) {
      const std::string where = ", so what is printed goes into PDF files in " + destination_->folder.string();
      refusals_.push_back(answer.why + where);
      notice("No answer from the print server" + where);
    }
  }
  return *destination_;
}

// A job that was taken is gone from the spool; one that was refused stays there under its
// name, to be named at the end, and is not offered again.
void PrinterHost::pass_on(const fs::path& run, const std::string& title) {
  std::error_code failure;
  const std::string bytes = read_file(run);
  if (bytes.empty()) {
    fs::remove(run, failure);
    return;
  }
  std::string went_to;
  if (std::optional<std::string> refusal = deliver(bytes, run, title, &went_to)) {
    fs::path kept = run;
    kept.replace_extension(".refused");
    fs::rename(run, kept, failure);
    const std::string kept_in = (failure ? run : kept).string();
    notice("Print job refused: " + *refusal + ", kept in " + kept_in);
    refusals_.push_back(destination().description() + " refused a print job (" + *refusal +
                        "); what it held is kept in " + kept_in);
    return;
  }
  fs::remove(run, failure);
  notice("Printed " + shown_title(title) + " to " + went_to);
}

// A print server that stalled once is not waited for again: the runs after it are kept at once,
// so that the launcher's end does not wait half a minute for each.
std::optional<std::string> PrinterHost::submit(const fs::path& file, const std::string& queue,
                                               const std::string& title, bool raw) {
  if (server_stalled_) return std::string("the print server did not answer before");
  JobAnswer answer = submit_print_job(file.string(), queue, job_title(title), raw);
  if (answer.taken) {
    ++jobs_;
    return std::nullopt;
  }
  server_stalled_ = answer.timed_out;
  return answer.why;
}

std::optional<std::string> PrinterHost::deliver(const std::string& bytes, const fs::path& run,
                                                const std::string& title, std::string* went_to) {
  const Destination& where = destination();
  if (where.kind == Destination::Kind::raw_queue) {
    *went_to = where.shown();
    return submit(run, where.queue, title, true);
  }
  if (where.kind == Destination::Kind::queue) {
    fs::path text = run;
    text.replace_extension(".txt");
    {
      std::ofstream out(text, std::ios::binary | std::ios::trunc);
      out << printout_unicode_text(bytes);
      if (!out.flush()) return "cannot write " + text.string();
    }
    std::optional<std::string> refusal = submit(text, where.queue, title, false);
    std::error_code ignored;
    fs::remove(text, ignored);
    *went_to = where.shown();
    return refusal;
  }
  if (std::optional<std::string> problem = make_folder(where.folder, FolderUse::write)) {
    return where.folder.string() + " " + *problem;
  }
  fs::path pdf;
  const int fd = create_pdf_file(where.folder, title, &pdf);
  if (fd < 0) return "cannot make a PDF in " + where.folder.string() + ": " + errno_text(errno);
  std::optional<std::string> refusal =
      write_pdf_printout(settings_.programs_folder, printout_pages(bytes), shown_title(title), fd);
  if (close(fd) != 0 && !refusal) refusal = "cannot write " + pdf.string() + ": " + errno_text(errno);
  if (refusal) {
    std::error_code ignored;
    fs::remove(pdf, ignored);
    return refusal;
  }
  pdf_files_.push_back(pdf.string());
  *went_to = pdf.string();
  return std::nullopt;
}

std::vector<std::string> PrinterHost::finish() {
  std::lock_guard lock(finish_mutex_);
  std::vector<std::string> lines;
  if (finished_) return lines;
  finished_ = true;
  if (watcher_.joinable()) {
    stopping_ = true;
    machine_.printer.runs_handed_over.fetch_add(1);
    futex_wake_all(machine_.printer.runs_handed_over);
    watcher_.join();
  }
  if (machine_.printer.sink != PrinterSink::none) tell_of_sink();
  if (spool_) {
    pass_on_runs(true);
    spool_->remove_if_empty();  // refused jobs keep it
  }
  if (machine_.printer.accepted == 0 && jobs_ == 0 && pdf_files_.empty() && refusals_.empty()) {
    return lines;
  }
  if (machine_.printer.sink == PrinterSink::file) {
    lines.push_back("what was printed is in " + file_path_);
  } else if (destination_ && destination_->kind != Destination::Kind::pdf && jobs_ > 0) {
    lines.push_back("what was printed went to " + destination_->description() + " as " + std::to_string(jobs_) +
                    (jobs_ == 1 ? " job" : " jobs"));
  } else if (pdf_files_.size() == 1) {
    lines.push_back("what was printed is in " + pdf_files_.front());
  } else if (!pdf_files_.empty()) {
    std::string names;
    for (const std::string& file : pdf_files_) {
      names += (names.empty() ? "" : ", ") + fs::path(file).filename().string();
    }
    lines.push_back("what was printed is in " + std::to_string(pdf_files_.size()) + " PDF files in " +
                    fs::path(pdf_files_.front()).parent_path().string() + ": " + names);
  }
  lines.insert(lines.end(), refusals_.begin(), refusals_.end());
  return lines;
}

}  // namespace pq
