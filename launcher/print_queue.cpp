/*
 * Runs CUPS's lpstat and lp and turns their output and exit status into answers the launcher can
 * act on and show. A question about a queue ends as known, unknown or no_answer, and a time-out is
 * looked at before the output, so that a stalled server is not taken for a missing queue. Jobs go
 * through lp under a longer limit of their own. Nothing is kept between calls: PrinterHost
 * remembers the destination and whether the server has stalled.
 */
#include "launcher/print_queue.h"

#include <vector>

#include "launcher/host_command.h"

namespace pq {
namespace {

using namespace std::chrono_literals;

// A job is a file of a few kilobytes; a server that takes longer than this has stalled.
constexpr auto kLongestSubmission = 30s;

// lpstat's and lp's answers are read in the C locale, whatever the user's language.
const std::vector<std::string> kPlainLocale = {"LC_ALL=C"};

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string seconds_of(std::chrono::milliseconds limit) {
  // Rounded to the nearest tenth, and a whole number loses its decimal: 2000 ms gives 20 tenths
  // and "2", 1250 ms gives 13 and "1.3".
  const long long tenths = (limit.count() + 50) / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
}

QueueAnswer no_answer(std::chrono::milliseconds limit) {
  return QueueAnswer{QueueAnswer::Kind::no_answer, "",
                     "the print server did not answer within " + seconds_of(limit) + " seconds"};
}

// `otherwise` is used only when the command ran and said nothing. Callers that word the reason
// themselves pass it empty and then test `why` for emptiness.
QueueAnswer unknown(const CommandResult& result, const std::string& otherwise) {
  std::string said = trimmed(result.output);
  if (!result.started) said = "lpstat could not be run (is Debian's cups-client installed?): " + said;
  return QueueAnswer{QueueAnswer::Kind::unknown, "", said.empty() ? otherwise : said};
}

}  // namespace

QueueAnswer default_print_queue(std::chrono::milliseconds limit) {
  CommandResult result = run_command({"lpstat", "-d"}, "", kPlainLocale, limit);
  if (result.timed_out) return no_answer(limit);
  const std::string prefix = "system default destination: ";
  const size_t at = result.output.find(prefix);
  // With no default set, lpstat says "no system default destination", which lacks the prefix and
  // its colon, so those words end up in the brackets of `why`.
  if (!result.started || result.status != 0 || at == std::string::npos) {
    QueueAnswer answer = unknown(result, "");
    answer.why = "the system has no default print queue" + (answer.why.empty() ? "" : " (" + answer.why + ")");
    return answer;
  }
  std::string queue = result.output.substr(at + prefix.size());
  queue = trimmed(queue.substr(0, queue.find('\n')));
  if (queue.empty()) return unknown(result, "the system has no default print queue");
  return QueueAnswer{QueueAnswer::Kind::known, queue, ""};
}

QueueAnswer look_up_print_queue(const std::string& queue, std::chrono::milliseconds limit) {
  CommandResult result = run_command({"lpstat", "-a", queue}, "", kPlainLocale, limit);
  if (result.timed_out) return no_answer(limit);
  // lpstat -a says "QUEUE accepting requests since ..." or "QUEUE not accepting requests".
  if (result.started && result.status == 0 &&
      result.output.find(queue + " accepting requests") != std::string::npos) {
    return QueueAnswer{QueueAnswer::Kind::known, queue, ""};
  }
  // lpstat succeeded but the accepting line is absent: "Office not accepting requests" does not
  // contain "Office accepting requests".
  if (result.started && result.status == 0) {
    return QueueAnswer{QueueAnswer::Kind::unknown, "", "it takes no jobs: " + trimmed(result.output)};
  }
  QueueAnswer answer = unknown(result, "");
  answer.why = "CUPS knows no print queue " + queue + (answer.why.empty() ? "" : " (" + answer.why + ")");
  return answer;
}

JobAnswer submit_print_job(const std::string& file, const std::string& queue,
                           const std::string& title, bool raw) {
  std::vector<std::string> arguments = {"lp", "-s", "-t", title.empty() ? "Pixelquilter" : title};
  if (raw) {
    arguments.insert(arguments.end(), {"-o", "raw"});
  } else {
    // CUPS's text filter prints 10 characters to the inch inside quarter-inch margins, which
    // leaves 77 columns on A4; at 10.5 the printer's 80 fit on A4 and on Letter alike.
    arguments.insert(arguments.end(), {"-o", "document-format=text/plain", "-o", "cpi=10.5"});
  }
  // Without -d, lp picks the default queue itself.
  if (!queue.empty()) {
    arguments.push_back("-d");
    arguments.push_back(queue);
  }
  CommandResult result = run_command(arguments, file, kPlainLocale, kLongestSubmission);
  if (!result.started) return JobAnswer{false, false, "lp could not be run: " + result.output};
  // Of the refusals only this one sets `timed_out`, after which PrinterHost::submit offers the
  // server no further job. The text repeats kLongestSubmission, so the two change together.
  if (result.timed_out) return JobAnswer{false, true, "the print server did not answer within 30 seconds"};
  if (result.status != 0) {
    std::string said = trimmed(result.output);
    return JobAnswer{false, false, said.empty() ? "lp ended with status " + std::to_string(result.status) : said};
  }
  return JobAnswer{true, false, ""};
}

}  // namespace pq
