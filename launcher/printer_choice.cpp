/*
 * Turns the texts of the two printer options into values, or into nothing when a text does not fit
 * as a whole. Only the spelling is judged here; PrinterHost::check_choice later tries the file,
 * folder or queue itself.
 */
#include "launcher/printer_choice.h"

#include <charconv>
#include <utility>

namespace pq {
namespace {

// CUPS takes any printable name without blanks, slashes, backslashes, quotes and "#". Refusing
// the rest here gives a plain usage error instead of a refused job after printing.
bool is_queue_name(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, pass; as negative chars they would
  // count as below the blank.
  for (unsigned char c : name) {
    if (c <= ' ' || c == 127 || c == '/' || c == '\\' || c == '\'' || c == '"' || c == '#') {
      return false;
    }
  }
  return true;
}

std::optional<PrinterFault> fault_named(const std::string& name) {
  if (name == "timeout") return PrinterFault::timeout;
  if (name == "fault") return PrinterFault::fault;
  if (name == "paper") return PrinterFault::paper;
  return std::nullopt;
}

}  // namespace

std::optional<PrinterChoice> printer_choice_named(const std::string& text) {
  if (text == "none") return PrinterChoice{PrinterChoice::Kind::none, "", ""};
  for (const auto& [prefix, kind] : {std::pair{"lp", PrinterChoice::Kind::queue},
                                      std::pair{"lp-raw", PrinterChoice::Kind::raw_queue}}) {
    const std::string named = std::string(prefix) + ":";
    if (text == prefix) return PrinterChoice{kind, "", ""};
    // The colon keeps the kinds apart: "lp-raw:Office" does not start with "lp:". A bare "lp:" is
    // refused, since the empty name fails is_queue_name.
    if (text.starts_with(named) && is_queue_name(text.substr(named.size()))) {
      return PrinterChoice{kind, "", text.substr(named.size())};
    }
  }
  for (const auto& [prefix, kind] : {std::pair{"file:", PrinterChoice::Kind::file},
                                      std::pair{"pdf:", PrinterChoice::Kind::pdf}}) {
    const std::string named = prefix;
    if (text.starts_with(named) && text.size() > named.size()) {
      // Whatever follows the first colon is the path, further colons included.
      return PrinterChoice{kind, text.substr(named.size()), ""};
    }
  }
  return std::nullopt;
}

std::optional<PrinterFaultChoice> printer_fault_named(const std::string& text) {
  const size_t at = text.find('@');
  if (at == std::string::npos) return std::nullopt;
  std::optional<PrinterFault> fault = fault_named(text.substr(0, at));
  const std::string count = text.substr(at + 1);
  uint32_t after = 0;
  const char* end = count.data() + count.size();
  auto [stop, failure] = std::from_chars(count.data(), end, after);
  // "paper@100" gives paper after 100 characters. "paper@12x" stops before the end, "paper@-1" has
  // no digits to begin with, and a count above 4294967295 overflows, so each is refused.
  if (!fault || count.empty() || failure != std::errc() || stop != end) return std::nullopt;
  return PrinterFaultChoice{*fault, after};
}

}  // namespace pq
