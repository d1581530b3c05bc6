#pragma once
// Descriptors 0, 1 and 2 as the launcher needs them at its start.

namespace pq {

// Opens /dev/null on each of standard input, output and error that is closed. A closed one
// would be the next descriptor the launcher opens, the machine's memory file among them, and
// its diagnostics (or a program's) would then be written into the machine. Call before anything
// else opens a file.
void open_closed_standard_descriptors();

}  // namespace pq
