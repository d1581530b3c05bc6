#pragma once
// The system's print queue, through CUPS's own commands (lpstat, lp).

#include <optional>
#include <string>

namespace pq {

// The system's default print queue, as `lpstat -d` names it; empty when there is none, or no
// CUPS to ask.
std::optional<std::string> default_print_queue();

// Hands the file to `lp` as one raw job on the queue (the default queue when `queue` is
// empty). Empty when lp took it; otherwise why not, in lp's own words where it gave any.
std::optional<std::string> submit_print_job(const std::string& file, const std::string& queue);

}  // namespace pq
