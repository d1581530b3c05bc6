/*
 * Checks how a monitor is picked from the options and from what the host offers, and what is
 * reported when the picked one cannot be made. Choosing depends only on the two values passed in,
 * so the tests can describe any host without having a display or a terminal.
 */
#include "launcher/monitor_choice.h"

#include <gtest/gtest.h>

#include "machine/machine.h"

namespace pq {
namespace {

TEST(MonitorChoice, DefaultIsWindowThenTerminalThenNothing) {
  struct Case {
    HostDisplay host;
    std::optional<MonitorKind> chosen;
  };
  // A display outranks a terminal, and with neither the answer is nullopt: headless is never a
  // silent fallback.
  const Case cases[] = {
      {{true, true}, MonitorKind::window},
      {{true, false}, MonitorKind::window},
      {{false, true}, MonitorKind::terminal},
      {{false, false}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_monitor(LauncherOptions{}, c.host), c.chosen)
        << c.host.display_available << c.host.stdout_is_terminal;
  }
}

TEST(MonitorChoice, TheCommandLineDecidesFirst) {
  LauncherOptions asked;
  asked.monitor = MonitorKind::terminal;
  EXPECT_EQ(choose_monitor(asked, {true, false}), MonitorKind::terminal);
  LauncherOptions scripted;
  scripted.keys = "keys.txt";
  EXPECT_EQ(choose_monitor(scripted, {true, true}), MonitorKind::headless)
      << "a key script is for the headless monitor";
  LauncherOptions recorded;
  recorded.keys = "keys.txt";
  recorded.record = "record.txt";
  EXPECT_EQ(choose_monitor(recorded, {true, true}), MonitorKind::window)
      << "a session to record is a person's, with the script as its demonstration";
  // Recording rules out headless without naming a monitor, so the host's usual order applies and
  // no display means the terminal.
  EXPECT_EQ(choose_monitor(recorded, {false, true}), MonitorKind::terminal);
}

TEST(MonitorChoice, AMonitorThatCannotWorkHereIsNamed) {
  for (MonitorKind kind : {MonitorKind::window, MonitorKind::terminal}) {
    std::string error;
    auto machine = make_private_machine();
    // A null result must come with an error that names the kind. Where the monitor can be made
    // there is no error to check, and GTEST_SKIP leaves the whole test at once.
    if (auto monitor = make_monitor(kind, LauncherOptions{}, ".", *machine, nullptr, &error)) {
      GTEST_SKIP() << name_of(kind) << " monitor is built";
    }
    EXPECT_NE(error.find(name_of(kind)), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace pq
