#pragma once
// The system's print queues, through CUPS's own commands (lpstat, lp).

#include <chrono>
#include <optional>
#include <string>

namespace pq {

// How long the launcher waits for the print server when it asks about a queue: CUPS answers at
// once when it runs and refuses at once when it does not, so this only bounds a server that
// took the connection and then stalled.
inline constexpr std::chrono::milliseconds kQueueQuestionLimit{2000};

struct QueueAnswer {
  enum class Kind { known, unknown, no_answer };
  Kind kind = Kind::unknown;
  std::string queue;  // known: the queue (the default queue's name when it was asked for)
  std::string why;    // unknown: why not, in lpstat's words where it gave any
};

// The system's default print queue, as `lpstat -d` names it.
QueueAnswer default_print_queue(std::chrono::milliseconds limit = kQueueQuestionLimit);

// Whether the print server knows the queue and takes jobs for it (`lpstat -a QUEUE`).
QueueAnswer look_up_print_queue(const std::string& queue,
                                std::chrono::milliseconds limit = kQueueQuestionLimit);

struct JobAnswer {
  bool taken = false;
  bool timed_out = false;  // the print server did not answer
  std::string why;         // not taken: why not, in lp's own words where it gave any
};

// Hands the file to `lp` as one job on the queue (the default queue when `queue` is empty),
// titled `title`: as plain text for CUPS to lay out, or raw, passed to the printer as it is.
JobAnswer submit_print_job(const std::string& file, const std::string& queue,
                           const std::string& title, bool raw);

}  // namespace pq
