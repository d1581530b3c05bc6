// Which part of the launcher `pixelquilter` hands a run over to.
#include "launcher/monitors_hand_over.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/suite_layout.h"

namespace pq {
namespace {

// `what` serves as the printed label and as the source of the test's name, so it must differ
// between cases even after punctuation is replaced.
struct HandOverCase {
  const char* what;
  std::vector<std::string> arguments;
  StartPlace place;
  LauncherPart part;
};

void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.what; }

class HandOverTest : public testing::TestWithParam<HandOverCase> {};

TEST_P(HandOverTest, ARunGoesToThePartThatCanShowIt) {
  EXPECT_EQ(part_for_run(GetParam().arguments, GetParam().place), GetParam().part);
}

// The first flag is for a display, the second for a terminal; either is enough for a run with no
// options to go to the monitors.
constexpr StartPlace kDesktop{true, true};
constexpr StartPlace kTerminal{false, true};
constexpr StartPlace kNowhere{false, false};

// A monitor that is asked for decides without regard to the place: window and terminal go to the
// monitors even from kNowhere. The place counts only when the choice is left open, and then
// kNowhere gives none, as do --help, --version and a usage error.
INSTANTIATE_TEST_SUITE_P(
    Starts, HandOverTest,
    testing::Values(
        HandOverCase{"version", {"--version"}, kDesktop, LauncherPart::none},
        HandOverCase{"help", {"--help"}, kDesktop, LauncherPart::none},
        HandOverCase{"a wrong command line is told here", {"--monitor", "tv"}, kDesktop, LauncherPart::none},
        HandOverCase{"headless asked for", {"--monitor", "headless", "--keys", "k"}, kDesktop, LauncherPart::headless},
        HandOverCase{"a script chooses headless", {"--keys", "k", "--dump", "d"}, kNowhere, LauncherPart::headless},
        HandOverCase{"window asked for", {"--monitor", "window"}, kNowhere, LauncherPart::monitors},
        HandOverCase{"terminal asked for", {"--monitor=terminal"}, kNowhere, LauncherPart::monitors},
        HandOverCase{"a recorded script is a person's session", {"--keys", "k", "--record", "r"}, kTerminal, LauncherPart::monitors},
        HandOverCase{"the choice on a desktop", {}, kDesktop, LauncherPart::monitors},
        HandOverCase{"the choice in a terminal", {"PQEDIT.EXE"}, kTerminal, LauncherPart::monitors},
        HandOverCase{"nothing can show it: told here", {}, kNowhere, LauncherPart::none}),
    [](const auto& param_info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "nothing can
      // show it: told here" becomes "nothing_can_show_it__told_here". The cast is needed because
      // isalnum is undefined for a negative char.
      std::string name;
      for (const char* c = param_info.param.what; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(LauncherParts, StandAmongThePrograms) {
  // In an installed tree the programs' folder is the library folder, found from bin/.
  EXPECT_EQ(launcher_part_of("/opt/pq/bin/pixelquilter", kMonitorsLauncherName),
            std::filesystem::path("/opt/pq/lib/pixelquilter") / kMonitorsLauncherName);
}

}  // namespace
}  // namespace pq
