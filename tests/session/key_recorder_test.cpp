/*
 * Checks that a recorded session can be written as a key script and parsed back into the same
 * steps. Keys, dumps, typed-ahead groups and breaks go in through a KeyRecorder, and
 * parse_key_script or a plain read of the file shows what came out. The remaining cases cover
 * opening and failure: a path that cannot be created, a file that already exists, and a device
 * that takes no bytes.
 */
#include "monitor/session/key_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// The process id in the name keeps test processes running side by side off each other's file.
// Cases that never create the file still tear down cleanly, since fs::remove only returns false
// for a missing path.
class KeyRecorderTest : public testing::Test {
 protected:
  void SetUp() override { path_ = fs::temp_directory_path() / ("pq_record_" + std::to_string(getpid()) + ".txt"); }
  void TearDown() override { fs::remove(path_); }
  fs::path path_;
};

TEST_F(KeyRecorderTest, TheRecordPlaysBackTheSameSteps) {
  const std::vector<ScriptKey> ahead{{{'x', 45}, false}, {{0, 80}, false}};
  {
    std::string error;
    std::unique_ptr<KeyRecorder> recorder = KeyRecorder::open(path_.string(), &error);
    ASSERT_TRUE(recorder) << error;
    for (char c : std::string("3 <2")) recorder->record_key({{static_cast<uint8_t>(c), 0}, false});
    recorder->record_key({{13, 28}, false});
    recorder->record_dump("PQSHOT01");
    recorder->record_key({{0, 72}, false});
    recorder->record_ahead(ahead);
    recorder->record_key({{3, 0}, true});
    recorder->record_dump("shot02");
    // A long run of keys is broken into lines, which the script takes as layout only.
    for (int i = 0; i < 200; ++i) recorder->record_key({{'6', 7}, false});
  }
  // The recorder's scope has closed by now, so the text includes the line end it writes on
  // closing.
  const std::string text = test::read_host_file(path_);
  auto parsed = parse_key_script(text);
  ASSERT_TRUE(std::holds_alternative<KeyScript>(parsed)) << text;
  const std::vector<ScriptStep>& steps = std::get<KeyScript>(parsed).steps;
  // Four characters, Enter, a dump, Up, the ahead group, Break and a dump make 10; each of the 200
  // sixes is a step of its own, and the line breaks among them add none.
  ASSERT_EQ(steps.size(), 10u + 200);
  std::string typed;
  for (size_t i = 0; i < 5; ++i) typed += static_cast<char>(steps[i].keys[0].stroke.code);
  EXPECT_EQ(typed, "3 <2\r");
  EXPECT_EQ(steps[5].kind, ScriptStep::Kind::dump);
  EXPECT_EQ(steps[5].dump_name, "PQSHOT01");
  EXPECT_EQ(steps[6].keys[0].stroke.scan, 72);
  // Keys recorded ahead come back as one step holding both, not as two steps.
  ASSERT_EQ(steps[7].keys.size(), 2u);
  EXPECT_EQ(steps[7].keys[1].stroke.scan, 80);
  EXPECT_TRUE(steps[8].keys[0].is_break);
  EXPECT_EQ(steps[9].dump_name, "shot02");

  // Written for a person too: a dump on a line of its own, an Enter ending a line, short lines.
  std::istringstream lines(text);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[0], "3 <lt>2<Enter>");
  EXPECT_EQ(all[1], "<dump PQSHOT01>");
  EXPECT_EQ(all[2], "<Up><ahead>x<Down></ahead><Break>");
  EXPECT_EQ(all[3], "<dump shot02>");
  for (const std::string& line : all) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(KeyRecorderTest, KeysAreInTheFileTheMomentTheyAreTyped) {
  std::string error;
  std::unique_ptr<KeyRecorder> recorder = KeyRecorder::open(path_.string(), &error);
  ASSERT_TRUE(recorder);
  recorder->record_key({{'L', 38}, false});
  EXPECT_EQ(test::read_host_file(path_), "L") << "a crash now must not lose the key";
  recorder->record_key({{13, 28}, false});
  EXPECT_EQ(test::read_host_file(path_), "L<Enter>\n");
}

TEST_F(KeyRecorderTest, ARecordThatCannotBeWrittenIsRefusedBeforeAnythingRuns) {
  std::string error;
  EXPECT_FALSE(KeyRecorder::open("/nonexistent-folder/record.txt", &error));
  EXPECT_NE(error.find("/nonexistent-folder/record.txt: cannot write the record"), std::string::npos) << error;
}

TEST_F(KeyRecorderTest, AFileThatIsThereIsReplacedOnlyWhenAskedTo) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // recorder looks.
  std::ofstream(path_) << "a file of its own";
  std::string error;
  EXPECT_FALSE(KeyRecorder::open(path_.string(), &error));
  EXPECT_NE(error.find("--overwrite-record"), std::string::npos) << error;
  EXPECT_EQ(test::read_host_file(path_), "a file of its own");
  std::unique_ptr<KeyRecorder> recorder =
      KeyRecorder::open(path_.string(), &error, KeyRecorder::Existing::replace);
  ASSERT_TRUE(recorder) << error;
  recorder->record_key({{'L', 38}, false});
  recorder->finish();
  EXPECT_FALSE(recorder->failed());
  EXPECT_EQ(test::read_host_file(path_), "L\n");
}

TEST_F(KeyRecorderTest, ARecordCutShortIsTold) {
  std::string error;
  // The device already exists, so opening it needs replace. The open succeeds and only the writes
  // fail, which is why failure is asked for after finish().
  std::unique_ptr<KeyRecorder> recorder =
      KeyRecorder::open("/dev/full", &error, KeyRecorder::Existing::replace);
  ASSERT_TRUE(recorder) << error;
  recorder->record_key({{'L', 38}, false});
  recorder->finish();
  EXPECT_TRUE(recorder->failed());
}

}  // namespace
}  // namespace pq
