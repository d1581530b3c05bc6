/*
 * Posts the machine's news text on the notice board each time the news word differs from the value
 * last relayed, and sleeps on that word in between.
 */
#include "launcher/program_news.h"

#include <cstring>
#include <string>

#include "machine/futex.h"

namespace pq {

ProgramNewsRelay::ProgramNewsRelay(MachineState& machine, NoticeBoard& notices)
    : ProgramNewsRelay(machine, notices, machine.news.serial.load()) {}

ProgramNewsRelay::ProgramNewsRelay(MachineState& machine, NoticeBoard& notices, uint32_t told)
    : machine_(machine), notices_(notices), told_(told), thread_([this] { relay(); }) {}

ProgramNewsRelay::~ProgramNewsRelay() {
  stopping_.store(true);
  machine_.news.serial.fetch_add(1);
  futex_wake_all(machine_.news.serial);
  thread_.join();
}

void ProgramNewsRelay::relay() {
  for (;;) {
    const uint32_t now = machine_.news.serial.load();
    if (stopping_.load()) return;
    if (now != told_) {
      // Several bumps between two looks make one post, of the text as it stands then.
      told_ = now;
      const char* text = machine_.news.text;
      notices_.post(std::string(text, strnlen(text, kProgramNewsBytes)), &machine_,
                    kProgramNewsShownNs);
      continue;
    }
    // Sleeps only while the word still equals `now`, so a bump since the load is not slept
    // through.
    futex_wait(machine_.news.serial, now);
  }
}

}  // namespace pq
