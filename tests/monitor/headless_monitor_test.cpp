/*
 * Gives make_headless_monitor settings that name a key script or a dump folder and checks whether
 * a monitor comes back and, when none does, the exact error text. The tests go through the
 * fixture's make, which empties the shared error string first, so what stands in it afterwards
 * comes from that call. Scripts and folders live in a scratch folder that SetUp makes and TearDown
 * removes with everything in it.
 */
#include "monitor/headless/headless_monitor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "machine/machine.h"
#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

class MakingTheMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test::make_scratch_folder("pq-headless");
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

  const std::pair<fs::path, const char*> unreadable[] = {
      {folder / "missing.txt", "No such file or directory"},
      {folder, "Is a directory"},
  };
  for (const auto& [file, reason] : unreadable) {
    settings.keys_file = file.string();
    EXPECT_FALSE(make(settings)) << file;
    EXPECT_EQ(error, file.string() + ": cannot read the key script: " + reason);
  }
}

// A script beyond the longest is refused before it is parsed, an endless one included; one of
// exactly that size is read.
TEST_F(MakingTheMonitor, RefusesAScriptBeyondTheLongest) {
  HeadlessSettings settings;
  // This device never reaches an end of file, so the limit has to stop the reading itself.
  settings.keys_file = "/dev/zero";
  EXPECT_FALSE(make(settings));
  const std::string too_long = ": the key script is longer than 1048576 bytes, the most a script may have";
  EXPECT_EQ(error, "/dev/zero" + too_long);

  fs::path keys = folder / "keys.txt";
  // Line ends give no steps but are a valid script, so size alone decides. The longer file comes
  // last because the check after the loop reads the error it leaves.
  for (size_t size : {kLongestKeyScript, kLongestKeyScript + 1}) {
    std::ofstream(keys) << std::string(size, '\n');
    settings.keys_file = keys.string();
    bool made = make(settings) != nullptr;
    EXPECT_EQ(made, size == kLongestKeyScript) << size << ": " << error;
  }
  EXPECT_EQ(error, keys.string() + too_long);
}

TEST_F(MakingTheMonitor, MakesTheDumpFolderOrSaysWhyNot) {
  HeadlessSettings settings;
  // Neither "runs" nor "first" exists yet, so both levels have to be made.
  settings.dump_folder = folder / "runs" / "first";
  EXPECT_TRUE(make(settings)) << error;
  EXPECT_TRUE(fs::is_directory(*settings.dump_folder));

  std::ofstream(folder / "plain") << "a file";
  const std::pair<fs::path, const char*> unusable[] = {
      {folder / "plain" / "under", "cannot be made: Not a directory"},
      {folder / "plain", "is not a folder"},
  };
  for (const auto& [dumps, reason] : unusable) {
    settings.dump_folder = dumps;
    EXPECT_FALSE(make(settings));
    EXPECT_EQ(error, dumps.string() + ": " + reason);
  }
}

}  // namespace
}  // namespace pq
