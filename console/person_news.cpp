#include "console/person_news.h"

#include <algorithm>
#include <cstring>

#include "machine/futex.h"

namespace pq {

void tell_the_person(MachineState& machine, const std::string& text) {
  const size_t length = std::min<size_t>(text.size(), kProgramNewsBytes - 1);
  std::memcpy(machine.news.text, text.data(), length);
  machine.news.text[length] = '\0';
  // The text is in place before the word moves, so the launcher that sees it move reads it whole.
  machine.news.serial.fetch_add(1);
  futex_wake_all(machine.news.serial);
}

std::string news_for_the_person(const MachineState& machine) {
  const char* text = machine.news.text;
  return std::string(text, strnlen(text, kProgramNewsBytes));
}

}  // namespace pq
