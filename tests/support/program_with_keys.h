#pragma once
// A suite program run in-process with keys typed one per wait (KeyScript), for the tests that
// look at a program's screens and files without the launcher.

#include <optional>
#include <string>
#include <vector>

#include "console/program_runner.h"
#include "tests/support/key_script.h"

namespace pq::test {

// Runs the program on the console with the keys; gives its exit status, or nothing when it waits
// for a key after the last. A program stopped that way keeps its files open, as it left them
// while it waited, so that a test can look at them.
std::optional<int> run_with_keys(Console& console, const ProgramFactory& program,
                                 std::vector<Keystroke> keys);

// The keys that type a text, Enter included as "\r".
std::vector<Keystroke> typed(const std::string& text);

}  // namespace pq::test
