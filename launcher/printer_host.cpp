#include "launcher/printer_host.h"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "machine/futex.h"
#include "machine/printer_port.h"
#include "launcher/print_queue.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

bool copy_path(const fs::path& path, char (&target)[kPrinterPathBytes]) {
  const std::string text = path.string();
  if (text.size() >= sizeof target) return false;
  std::memcpy(target, text.c_str(), text.size() + 1);
  return true;
}

std::optional<fs::path> make_spool_folder(std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pixelquilter-print-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make the print spool " + pattern + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return fs::path(pattern);
}

// The spool's runs in printing order: their numbers count up from 1 and are zero-padded, so
// the names sort as the numbers do. Runs still being written are taken only at the end.
std::vector<fs::path> runs_in(const fs::path& spool, bool at_end) {
  std::vector<fs::path> runs;
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator(spool, failure)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("run-")) continue;
    if (name.ends_with(".prn") || (at_end && name.ends_with(".part"))) runs.push_back(entry.path());
  }
  std::sort(runs.begin(), runs.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  return runs;
}

std::string queue_description(const std::string& queue) {
  return queue.empty() ? "the default print queue" : "the print queue " + queue;
}

}  // namespace

PrinterChoice default_printer_choice(const fs::path& drive) {
  if (std::optional<std::string> queue = default_print_queue()) {
    return PrinterChoice{PrinterChoice::Kind::queue, "", *queue};
  }
  return PrinterChoice{PrinterChoice::Kind::file, (drive / "LPT1.TXT").string(), ""};
}

std::unique_ptr<PrinterHost> PrinterHost::start(MachineState& machine, const PrinterChoice& choice,
                                                const std::optional<PrinterFaultChoice>& fault,
                                                std::string* error) {
  std::unique_ptr<PrinterHost> host(new PrinterHost(machine, choice));
  PrinterState& printer = machine.printer;
  if (fault) {
    printer.fault = fault->fault;
    printer.fault_after = fault->after;
  }
  switch (choice.kind) {
    case PrinterChoice::Kind::none:
      printer.sink = PrinterSink::none;
      return host;
    case PrinterChoice::Kind::file: {
      // The programs run in the drive folder; the path means what it meant where the launcher
      // was started.
      std::error_code failure;
      const fs::path path = fs::absolute(choice.path, failure);
      if (failure || !copy_path(path, printer.path)) {
        *error = "--printer file:" + choice.path + ": no usable path";
        return nullptr;
      }
      host->choice_.path = path.string();
      printer.sink = PrinterSink::file;
      return host;
    }
    case PrinterChoice::Kind::queue: {
      std::optional<fs::path> spool = make_spool_folder(error);
      if (!spool) return nullptr;
      if (!copy_path(*spool, printer.path)) {
        *error = "the print spool's path is too long: " + spool->string();
        fs::remove(*spool);
        return nullptr;
      }
      host->spool_ = *spool;
      printer.sink = PrinterSink::spool;
      host->watcher_ = std::thread([raw = host.get()] { raw->watch_spool(); });
      return host;
    }
  }
  return host;
}

PrinterHost::~PrinterHost() {
  if (!finished_) finish();
}

// The watcher sleeps until a run is handed over or the launcher stops, with no time slice, so a
// waiting suite does not wake for it. The count is read before the stop is looked at, and the
// stop bumps the count after it is set: a stop that comes after the look changes the word, and
// the sleep is refused.
void PrinterHost::watch_spool() {
  for (;;) {
    const uint32_t seen = machine_.printer.runs_handed_over.load();
    if (stopping_.load()) return;
    pass_on_runs(false);
    futex_wait(machine_.printer.runs_handed_over, seen);
  }
}

// A job the queue takes is gone from the spool; one it refuses stays there under its name, to
// be named at the end, and is not offered again.
void PrinterHost::pass_on_runs(bool at_end) {
  for (const fs::path& run : runs_in(spool_, at_end)) {
    std::error_code failure;
    if (fs::file_size(run, failure) == 0 && !failure) {
      fs::remove(run, failure);
      continue;
    }
    if (std::optional<std::string> refusal = submit_print_job(run.string(), choice_.queue)) {
      fs::path kept = run;
      kept.replace_extension(".refused");
      fs::rename(run, kept, failure);
      refusals_.push_back(queue_description(choice_.queue) + " refused a print job (" +
                          *refusal + "); what it held is kept in " +
                          (failure ? run : kept).string());
    } else {
      ++jobs_;
      fs::remove(run, failure);
    }
  }
}

std::vector<std::string> PrinterHost::finish() {
  finished_ = true;
  std::vector<std::string> lines;
  if (watcher_.joinable()) {
    stopping_ = true;
    machine_.printer.runs_handed_over.fetch_add(1);
    futex_wake_all(machine_.printer.runs_handed_over);
    watcher_.join();
    pass_on_runs(true);
    std::error_code ignored;
    fs::remove(spool_, ignored);  // only when empty: refused jobs keep it
  }
  if (machine_.printer.accepted == 0 && refusals_.empty()) return lines;
  if (choice_.kind == PrinterChoice::Kind::file) {
    lines.push_back("what was printed is in " + choice_.path);
  } else if (choice_.kind == PrinterChoice::Kind::queue && jobs_ > 0) {
    lines.push_back("what was printed went to " + queue_description(choice_.queue) + " as " +
                    std::to_string(jobs_) + (jobs_ == 1 ? " job" : " jobs"));
  }
  lines.insert(lines.end(), refusals_.begin(), refusals_.end());
  return lines;
}

}  // namespace pq
