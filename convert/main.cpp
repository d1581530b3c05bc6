/*
 * Passes on the arguments without the program's name and returns the status.
 */
#include <string>
#include <vector>

#include "convert/convert_command.h"

int main(int argc, char** argv) {
  return pq::run_convert_command(std::vector<std::string>(argv + 1, argv + argc));
}
