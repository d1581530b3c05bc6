/*
 * Hands the arguments after the program's name to `run_launcher` and returns its status.
 */
#include <string>
#include <vector>

#include "monitor/launcher/launcher.h"

int main(int argc, char** argv) {
  return pq::run_launcher(std::vector<std::string>(argv + 1, argv + argc));
}
