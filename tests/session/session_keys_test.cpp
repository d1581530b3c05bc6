#include "monitor/session/session_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <variant>

#include "machine/keyboard_buffer.h"
#include "machine/machine.h"

namespace pq {
namespace {

SessionSettings demonstration_of(const std::string& text) {
  SessionSettings settings;
  settings.demonstration = std::get<KeyScript>(parse_key_script(text));
  return settings;
}

// The monitor closes while the demonstration's player sleeps: on a program that never waits
// again, or in the pace between two keys. The stop wakes it; a stop that did not would leave
// stop() waiting for ever.
TEST(SessionKeys, StoppingEndsADemonstrationWhereverItsPlayerSleeps) {
  struct Case {
    const char* what;
    bool program_waits_once;  // the first key goes in and the player sleeps in the pace
  };
  for (const Case& c : {Case{"a program that never waits", false}, Case{"the pace between keys", true}}) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MachineState> machine = make_private_machine();
    if (c.program_waits_once) take_key(*machine);  // the ring found empty: a wait
    SessionKeys session(*machine, demonstration_of("abc"));
    session.start();
    if (c.program_waits_once) {
      while (keys_waiting(*machine) == 0) std::this_thread::yield();
    }
    EXPECT_TRUE(session.demonstrating());
    session.stop();
    EXPECT_FALSE(session.demonstrating());
    EXPECT_EQ(keys_waiting(*machine), c.program_waits_once ? 1 : 0);
  }
}

}  // namespace
}  // namespace pq
