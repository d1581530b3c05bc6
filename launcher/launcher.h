#pragma once
// The launcher `pixelquilter`: makes the machine in shared memory, the monitor and the drive
// folder ready, runs the first program as its child and watches it until the chain ends.

#include <string>
#include <vector>

namespace pq {

// Exit status for a wrong command line, a bad key script, a monitor that cannot work here, or
// nothing that can show the suite.
inline constexpr int kUsageStatus = 2;

// The whole launcher on the arguments after its own name; gives its exit status.
int run_launcher(const std::vector<std::string>& arguments);

}  // namespace pq
