#pragma once
// pixelquilter-convert: pictures in and out of the suite's poster files.

#include <string>
#include <vector>

namespace pq {

// Runs the command on the arguments after its own name; gives the exit status (0 done, 1 the
// conversion failed, 2 a wrong command line). Messages go to standard error.
int run_convert_command(const std::vector<std::string>& arguments);

}  // namespace pq
