/*
 * Runs a program under a key script and turns the exception thrown when the keys run out into an
 * empty result.
 */
#include "tests/support/program_with_keys.h"

namespace pq::test {

std::optional<int> run_with_keys(Console& console, const ProgramFactory& program,
                                 std::vector<Keystroke> keys) {
  KeyScript script(console, std::move(keys));
  try {
    return run_program(console, program);
  } catch (const ScriptEnded&) {
    return std::nullopt;
  }
}

std::vector<Keystroke> typed(const std::string& text) {
  std::vector<Keystroke> keys;
  for (char c : text) keys.push_back(key(c));
  return keys;
}

}  // namespace pq::test
