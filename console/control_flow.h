#pragma once
// Non-local exits that unwind a program's line to the program runner, which is the one place that
// decides how the program goes on. None of these is an error: they are how `restart_program`,
// `resume_at`, `end_program` and the break key leave the line that called them.

namespace pq {

struct RestartRequest {};

struct ResumeRequest {
  int line;
};

struct EndRequest {};

// Ctrl+C or Ctrl+Break where the console ends the program for it (line input, or while waiting
// to play a sound): a line end, "*Break*", and the untrapped end without a line number.
struct BreakRequest {};

// The program is already shut down and only the process is left to end, with this status: a
// start whose executable could not be loaded after the old program had been closed.
struct ExitRequest {
  int status;
};

}  // namespace pq
