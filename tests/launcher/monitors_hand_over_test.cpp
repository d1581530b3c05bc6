// Which starts `pixelquilter` hands over to the launcher with the window and the terminal.
#include "launcher/monitors_hand_over.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/suite_layout.h"

namespace pq {
namespace {

struct HandOverCase {
  const char* what;
  std::vector<std::string> arguments;
  StartPlace place;
  bool hands_over;
};

void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.what; }

class HandOverTest : public testing::TestWithParam<HandOverCase> {};

TEST_P(HandOverTest, OnlyAStartThatMayShowAWindowOrATerminal) {
  EXPECT_EQ(wants_window_or_terminal(GetParam().arguments, GetParam().place), GetParam().hands_over);
}

constexpr StartPlace kDesktop{true, true};
constexpr StartPlace kTerminal{false, true};
constexpr StartPlace kNowhere{false, false};

INSTANTIATE_TEST_SUITE_P(
    Starts, HandOverTest,
    testing::Values(
        HandOverCase{"version", {"--version"}, kDesktop, false},
        HandOverCase{"help", {"--help"}, kDesktop, false},
        HandOverCase{"a wrong command line is told here", {"--monitor", "tv"}, kDesktop, false},
        HandOverCase{"headless asked for", {"--monitor", "headless", "--keys", "k"}, kDesktop, false},
        HandOverCase{"a script chooses headless", {"--keys", "k", "--dump", "d"}, kDesktop, false},
        HandOverCase{"window asked for", {"--monitor", "window"}, kNowhere, true},
        HandOverCase{"terminal asked for", {"--monitor=terminal"}, kNowhere, true},
        HandOverCase{"a recorded script is a person's session", {"--keys", "k", "--record", "r"}, kTerminal, true},
        HandOverCase{"the choice on a desktop", {}, kDesktop, true},
        HandOverCase{"the choice in a terminal", {"PQEDIT.EXE"}, kTerminal, true},
        HandOverCase{"nothing can show it: told here", {}, kNowhere, false}),
    [](const auto& param_info) {
      std::string name;
      for (const char* c = param_info.param.what; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(MonitorsLauncher, StandsAmongThePrograms) {
  // In an installed tree the programs' folder is the library folder, found from bin/.
  EXPECT_EQ(monitors_launcher_of("/opt/pq/bin/pixelquilter"),
            std::filesystem::path("/opt/pq/lib/pixelquilter") / kMonitorsLauncherName);
}

}  // namespace
}  // namespace pq
