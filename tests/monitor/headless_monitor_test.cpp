#include "monitor/headless/headless_monitor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "machine/machine.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

class MakingTheMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pq-headless-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::unique_ptr<Monitor> make(const HeadlessSettings& settings) {
    error.clear();
    return make_headless_monitor(settings, *machine, &error);
  }

  fs::path folder;
  std::unique_ptr<MachineState> machine = make_private_machine();
  std::string error;
};

TEST_F(MakingTheMonitor, NamesTheScriptAndThePlaceOfAnError) {
  fs::path keys = folder / "keys.txt";
  std::ofstream(keys) << "ok\n<ahead>x</ahead><Nope>";
  HeadlessSettings settings;
  settings.keys_file = keys.string();
  EXPECT_FALSE(make(settings));
  EXPECT_EQ(error, keys.string() + ":2:17: unknown token <Nope>");

  for (fs::path unreadable : {folder / "missing.txt", folder}) {
    settings.keys_file = unreadable.string();
    EXPECT_FALSE(make(settings)) << unreadable;
    EXPECT_EQ(error, unreadable.string() + ": cannot read the key script");
  }
}

TEST_F(MakingTheMonitor, MakesTheDumpFolderOrSaysWhyNot) {
  HeadlessSettings settings;
  settings.dump_folder = folder / "runs" / "first";
  EXPECT_TRUE(make(settings)) << error;
  EXPECT_TRUE(fs::is_directory(*settings.dump_folder));

  std::ofstream(folder / "plain") << "a file";
  settings.dump_folder = folder / "plain" / "under";
  EXPECT_FALSE(make(settings));
  EXPECT_NE(error.find("cannot make the dump folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace pq
