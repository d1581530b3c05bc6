#pragma once
// The terminal given back however the process that draws on it ends: the launcher splits in two
// before it takes the terminal. The parent, the process the shell waits for, only waits; the
// child goes on as the launcher and draws, and tells the parent when it has taken the terminal
// and when it has given it back. A drawer that ended holding the terminal (a crash, an abort,
// SIGKILL, a sanitizer's report) could not give it back, so the parent puts back the terminal's
// settings as they were at the start and leaves the alternate screen, then ends as the drawer
// did; the shell so finds its terminal as it left it.

namespace pq {

// Returns in the drawer. The parent never returns: it passes SIGINT, SIGTERM, SIGHUP and
// SIGQUIT on to the drawer, and exits as the drawer did. Does nothing unless standard input and
// output are a terminal. If the parent dies first, the drawer gets SIGTERM and gives the
// terminal back itself.
void keep_terminal_in_a_guardian();

// The drawer's news for its guardian; nothing without one.
void tell_guardian_terminal_taken();
void tell_guardian_terminal_given_back();

}  // namespace pq
