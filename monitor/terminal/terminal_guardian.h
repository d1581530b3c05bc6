#pragma once
// The terminal given back however the process that draws on it ends: the launcher splits in two
// before it takes the terminal. The parent, the process the shell waits for, only waits; the
// child goes on as the launcher and draws. A drawer that ends as it should has given the
// terminal back itself. One that a signal ended (a crash, an abort, SIGKILL) could not, so the
// parent puts back the terminal's settings as they were at the start and leaves the alternate
// screen, then ends by the same signal; the shell so finds its terminal as it left it.

namespace pq {

// Returns in the drawer. The parent never returns: it passes SIGINT, SIGTERM, SIGHUP and
// SIGQUIT on to the drawer, and exits as the drawer did. Does nothing unless standard input and
// output are a terminal. If the parent dies first, the drawer gets SIGTERM and gives the
// terminal back itself.
void keep_terminal_in_a_guardian();

}  // namespace pq
