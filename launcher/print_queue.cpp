#include "launcher/print_queue.h"

#include <chrono>
#include <vector>

#include "launcher/host_command.h"

namespace pq {
namespace {

using namespace std::chrono_literals;

// CUPS answers at once when it runs, and refuses at once when it does not; this only bounds a
// server that accepted the connection and then stalled.
constexpr auto kLongestAnswer = 30s;

// lpstat's answer is read in the C locale, whatever the user's language.
const std::vector<std::string> kPlainLocale = {"LC_ALL=C"};

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::optional<std::string> default_print_queue() {
  CommandResult result = run_command({"lpstat", "-d"}, "", kPlainLocale, kLongestAnswer);
  if (!result.started || result.timed_out || result.status != 0) return std::nullopt;
  const std::string prefix = "system default destination: ";
  const size_t at = result.output.find(prefix);
  if (at == std::string::npos) return std::nullopt;
  std::string queue = result.output.substr(at + prefix.size());
  queue = trimmed(queue.substr(0, queue.find('\n')));
  if (queue.empty()) return std::nullopt;
  return queue;
}

std::optional<std::string> submit_print_job(const std::string& file, const std::string& queue) {
  std::vector<std::string> arguments = {"lp", "-s", "-t", "Pixelquilter", "-o", "raw"};
  if (!queue.empty()) {
    arguments.push_back("-d");
    arguments.push_back(queue);
  }
  CommandResult result = run_command(arguments, file, kPlainLocale, kLongestAnswer);
  if (!result.started) return "lp could not be run: " + result.output;
  if (result.timed_out) return "lp did not answer within 30 seconds";
  if (result.status != 0) {
    std::string said = trimmed(result.output);
    return said.empty() ? "lp ended with status " + std::to_string(result.status) : said;
  }
  return std::nullopt;
}

}  // namespace pq
