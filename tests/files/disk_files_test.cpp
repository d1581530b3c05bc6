// Disk files: names, modes and numbers, the record layout, the reading rules, the errors of
// use, saves that replace the old file only when complete, and the ends that close files.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/control_flow.h"
#include "machine/keyboard_buffer.h"
#include "tests/files/disk_fixture.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

using DiskFiles = DiskFixture;

struct NameCase {
  const char* typed;
  const char* host_name;  // the file a save creates; empty when the name is refused
  int error;
};

// What a name typed for a save becomes on the disk, or its error.
TEST_F(DiskFiles, NamesBecomeTheirEightPlusThreeFormOrAreRefused) {
  const NameCase cases[] = {
      {"cat.pic", "cat.pic", 0},           // no letter's case is changed
      {"ABCDEFGHIJ", "ABCDEFGH.IJ", 0},    // more than 8 without a dot runs on
      {"ABCDEFGHIJKLMNO", "ABCDEFGH.IJK", 0},  // filling stops after 11 positions
      {"ABCDEFGHIJK\x01Z", "ABCDEFGH.IJK", 0},  // and the rest is not even looked at
      {"ABCDEFGH.PIC", "ABCDEFGH.PIC", 0}, // a dot after exactly 8 is passed over
      {"ABCDEFGH..PIC", "ABCDEFGH.PIC", 0},
      {"A.", "A", 0},
      {"A.PICTURE", "A.PIC", 0},
      {"C:CAT.PIC", "CAT.PIC", 0},
      {"c:Dog", "Dog", 0},
      {"{~}#$%&.!@^", "{~}#$%&.!@^", 0},
      // A blank fills a position like any character; trailing ones are the padding.
      {"A B", "A B", 0},
      {"CAT .PIC", "CAT.PIC", 0},
      {"CAT ", "CAT", 0},
      {" CAT.P C", " CAT.P C", 0},
      {"A\"+,;<=>[]|", "A\"+,;<=>.[]|", 0},
      // Names are code page 437, host names UTF-8.
      {"CAF\x90.PIC", "CAF\u00c9.PIC", 0},
      {"\x7f\xb0\xff.\xe1", "\u2302\u2591\u00a0.\u00df", 0},
      {".PIC", "", 52},                    // a dot with nothing before it
      {"ABCDEFGHI.PIC", "", 52},           // a dot after more than 8
      {"A.B.C", "", 52},
      {"", "", 52},
      {"C:", "", 52},
      {"   .PIC", "", 52},                 // a name part of blanks alone
      {" ", "", 52},
      {"A\tB", "", 52},                    // a control code
      {"../CAT.PIC", "", 52},              // a name never reaches outside the drive
      {"SUB/CAT", "", 52},
      {"SUB\\CAT", "", 52},
      {"C:A:B", "", 52},
      {"CAT*.PIC", "", 52},                // a wildcard would make the name a pattern
      {"CAT?.PIC", "", 52},
      {"XY:CAT", "", 52},                  // neither a drive nor a device
      {":CAT", "", 52},
      {"Z:CAT", "", 52},
      {"D:CAT", "", 71},                   // a drive letter with no drive
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.typed);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    int error = error_of([&] {
      con.open_file(1, c.typed, "O");
      con.close_files();
    });
    EXPECT_EQ(error, c.error);
    std::vector<std::string> expected;
    if (c.error == 0) expected.push_back(c.host_name);
    EXPECT_EQ(folder_names("."), expected);
  }
}

struct OpenCase {
  int number;
  const char* name;
  const char* mode;
  int error;
};

TEST_F(DiskFiles, ModesNumbersAndDevicesAreCheckedInOrder) {
  write_host_file("OLD.PIC", "AB\r\n\x1a");
  const OpenCase cases[] = {
      {1, "OLD.PIC", "I", 0},
      {1, "OLD.PIC", "input", 0},  // only the first letter counts
      {1, "OLD.PIC", "i", 0},
      {127, "NEW.PIC", "o", 0},
      {1, "NEW.PIC", "A", 0},
      {1, "NEW.PIC", "r", 0},
      {1, "OLD.PIC", "", 54},
      {1, "OLD.PIC", "X", 54},
      {1, ".BAD", "X", 54},  // the mode is read before the name
      {0, ".BAD", "I", 52},
      {0, "OLD.PIC", "I", 52},
      {128, "OLD.PIC", "I", 52},
      {-1, "OLD.PIC", "I", 52},
      {1, "MISSING.PIC", "I", 53},
      {1, "old.pic", "I", 0},  // lookups ignore case
      {1, "KYBD:", "I", 0},
      {1, "kybd:", "O", 54},
      {1, "SCRN:", "O", 0},
      {1, "scrn:anything", "A", 0},
      {1, "SCRN:", "I", 54},
      {1, "LPT1:", "O", 68},  // this machine has no printer
      {1, "LPT2:", "O", 68},
      {1, "lpt3:", "I", 68},
      {1, "CAS1:", "I", 68},
      {1, "COM1:", "O", 68},
      {1, "com2:", "O", 68},
      {1, "D:OLD.PIC", "I", 71},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode + " " + std::to_string(c.number));
    EXPECT_EQ(error_of([&] { con.open_file(c.number, c.name, c.mode); }), c.error);
    con.close_files();
  }
  EXPECT_EQ(read_host_file("OLD.PIC"), "AB\r\n\x1a");
}

TEST_F(DiskFiles, AFailedOpenLeavesTheNumberFree) {
  EXPECT_EQ(error_of([&] { con.open_file(1, "MISSING.PIC", "I"); }), 53);
  EXPECT_EQ(error_of([&] { con.read_file_line(1); }), 52);
  EXPECT_EQ(error_of([&] { con.open_file(1, "NEW.PIC", "O"); }), 0);
}

TEST_F(DiskFiles, ANumberInUseOrAFileOpenElsewhereIsAlreadyOpen) {
  write_host_file("cat.pic", "AB\r\n\x1a");
  con.open_file(1, "cat.pic", "I");
  EXPECT_EQ(error_of([&] { con.open_file(1, "DOG.PIC", "O"); }), 55);
  EXPECT_EQ(error_of([&] { con.open_file(2, "CAT.PIC", "O"); }), 55);  // any spelling
  EXPECT_EQ(error_of([&] { con.open_file(2, "C:CAT.PIC", "A"); }), 55);
  EXPECT_EQ(error_of([&] { con.open_file(2, "CAT.PIC", "I"); }), 0);    // two readers are fine
  EXPECT_EQ(error_of([&] { con.open_file(3, "DOG.PIC", "O"); }), 0);
  EXPECT_EQ(error_of([&] { con.open_file(4, "dog.pic", "I"); }), 53);   // not on the disk yet
  EXPECT_EQ(error_of([&] { con.open_file(4, "DOG.PIC", "O"); }), 55);
}

TEST_F(DiskFiles, EachOperationRefusesTheWrongModeAndAnUnopenedNumber) {
  write_host_file("IN.PIC", "AB\r\n\x1a");
  con.open_file(1, "IN.PIC", "I");
  con.open_file(2, "OUT.PIC", "O");
  con.open_file(3, "RND.PIC", "R");
  EXPECT_EQ(error_of([&] { con.read_file_line(9); }), 52);
  EXPECT_EQ(error_of([&] { con.write_file(9, "X", true); }), 52);
  EXPECT_EQ(error_of([&] { con.at_end_of_file(9); }), 52);
  EXPECT_EQ(error_of([&] { con.write_file(1, "X", true); }), 54);
  EXPECT_EQ(error_of([&] { con.read_file_line(2); }), 62);
  EXPECT_EQ(error_of([&] { con.at_end_of_file(2); }), 54);
  EXPECT_EQ(error_of([&] { con.read_file_line(3); }), 54);
  EXPECT_EQ(error_of([&] { con.write_file(3, "X", true); }), 54);
  EXPECT_EQ(error_of([&] { con.at_end_of_file(3); }), 54);
  EXPECT_EQ(con.read_file_line(1).bytes(), "AB");
  EXPECT_EQ(error_of([&] { con.read_file_line(1); }), 62);
  con.close_files();
  con.close_files();  // nothing open: nothing happens
  EXPECT_FALSE(fs::exists("RND.PIC"));
}

TEST_F(DiskFiles, AWrittenFileIsWholeRecordsWithItsTextEndedByTheMark) {
  con.open_file(1, "AB.PIC", "O");
  con.write_file(1, "AB", true);
  con.close_files();
  const std::string ab = read_host_file("AB.PIC");
  ASSERT_EQ(ab.size(), 128u);
  EXPECT_EQ(ab.substr(0, 5), "AB\r\n\x1a");

  // Exactly one record of text: the mark begins a record of its own.
  con.open_file(1, "FULL.PIC", "O");
  con.write_file(1, Text(std::string(126, '*')), true);
  con.close_files();
  const std::string full = read_host_file("FULL.PIC");
  ASSERT_EQ(full.size(), 256u);
  EXPECT_EQ(full.substr(0, 128), std::string(126, '*') + "\r\n");
  EXPECT_EQ(full[128], '\x1a');

  // No line end: the texts run on; a long text spans records and is never broken.
  con.open_file(1, "RUN.PIC", "O");
  con.write_file(1, "x ", false);
  con.write_file(1, Text(std::string(300, '*')), false);
  con.write_file(1, "", true);
  con.close_files();
  const std::string run = read_host_file("RUN.PIC");
  ASSERT_EQ(run.size(), 384u);
  EXPECT_EQ(run.substr(0, 305), "x " + std::string(300, '*') + "\r\n\x1a");
}

// A file many times longer than a poster: every byte lands where it belongs however far the
// file runs, and nothing is left behind the end mark's record.
TEST_F(DiskFiles, ALongFileIsWrittenWholeToItsLastRecord) {
  con.open_file(1, "LONG.PIC", "O");
  std::string sent;
  for (int i = 0; i < 3000; ++i) {
    const std::string line = std::to_string(i) + std::string(static_cast<size_t>(i % 200), '*');
    con.write_file(1, Text(line), true);
    sent += line + "\r\n";
  }
  con.close_files();
  sent += '\x1a';
  sent.resize((sent.size() + 127) / 128 * 128, '\x1a');
  const std::string written = read_host_file("LONG.PIC");
  ASSERT_EQ(written.size(), sent.size());
  EXPECT_TRUE(written == sent);
  EXPECT_EQ(folder_names("."), std::vector<std::string>{"LONG.PIC"});
}

TEST_F(DiskFiles, AFileWrittenIsReadBackLineByLine) {
  con.open_file(1, "AB.PIC", "O");
  con.write_file(1, "AB", true);
  con.write_file(1, "", true);
  con.write_file(1, " * ", true);
  con.close_files();
  con.open_file(1, "AB.PIC", "I");
  EXPECT_EQ(lines_of(1), (std::vector<std::string>{"AB", "", " * "}));
}

struct ReadingCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;  // read while not at the end
};

TEST_F(DiskFiles, LinesAreReadByTheReadingRules) {
  const std::string x300(300, 'x');
  const std::string x254(254, 'x');
  const std::string x255(255, 'x');
  const std::string x510(510, 'x');
  const ReadingCase cases[] = {
      {"CR LF lines", "AB\r\nCD\r\n\x1a", {"AB", "CD"}},
      {"CR only", "A\rB\r\x1a", {"A", "B"}},
      {"LF only stays in the line", "A\nB\n\x1a", {"A\nB\n"}},
      {"a CR after lone LFs stays too", "A\n\rB\rC\x1a", {"A\n\rB", "C"}},
      {"NUL skipped", std::string("A\0B\r\n\0\x1a", 7), {"AB", ""}},  // the NUL is no end
      {"no end mark, partial record", "AB\r\n", {"AB", ""}},
      {"no CR at the end", "AB\x1a", {"AB"}},
      {"the mark ends the text", "AB\r\n\x1a" "CD\r\n", {"AB"}},
      {"300 characters", x300 + "\r\n\x1a", {x300.substr(0, 255), x300.substr(255)}},
      // A line of exactly 255 is not a longer line: its CR still ends it.
      {"255 characters", x255 + "\r\n" + x255 + "\r\nB\r\n\x1a", {x255, x255, "B"}},
      {"254 characters", x254 + "\r\nB\r\n\x1a", {x254, "B"}},
      {"255 and CR alone", x255 + "\rB\x1a", {x255, "B"}},
      {"255 and bytes 0 before the CR", x255 + std::string("\0\0\r\nB\x1a", 6), {x255, "B"}},
      {"255 and the end of the data", x255, {x255}},
      {"510 characters", x510 + "\r\nB\x1a", {x255, x255, "B"}},
      {"256 characters", x255 + "y\r\n\x1a", {x255, "y"}},
      // Cut right behind a lone LF, a CR is still part of the line in the next piece.
      {"255 ending in a lone LF", x254 + "\n\rB\rC\x1a", {x254 + "\n", "\rB", "C"}},
      {"a whole record without mark", std::string(126, 'y') + "\r\n", {std::string(126, 'y')}},
      {"CR LF across records", std::string(127, 'z') + "\r\nW\r\n\x1a", {std::string(127, 'z'), "W"}},
      {"partial second record", std::string(128, 'v') + "AB", {std::string(128, 'v') + "AB"}},
      // The disk is read 32 records (4096 bytes) at a time: a line goes on across the batches.
      {"a line across two batches", [] {
         std::string bytes;
         for (int i = 0; i < 20; ++i) bytes += std::string(200, 'p') + "\r\n";
         return bytes + std::string(200, 'q') + "\r\n\x1a";
       }(),
       [] {
         std::vector<std::string> lines(20, std::string(200, 'p'));
         lines.push_back(std::string(200, 'q'));
         return lines;
       }()},
      {"a 255 cut across two batches", std::string(3990, 'r') + "\r" + x300 + "\r\x1a",
       [&] {
         std::vector<std::string> lines;
         for (size_t at = 0; at < 3990; at += 255) lines.push_back(std::string(std::min<size_t>(255, 3990 - at), 'r'));
         lines.push_back(x300.substr(0, 255));
         lines.push_back(x300.substr(255));
         return lines;
       }()},
      {"the mark in the middle of a line", "ABC\x1a" "DEF\r\n", {"ABC"}},
      {"bytes 0 and LFs inside a run", std::string("ab\0c\nd\0\0e\rf", 11), {"abc\nde", "f"}},
      // A control code that neither ends nor shapes a line is a character like any other.
      {"tabs and other control codes", "a\tb\x01\x1f" + std::string(20, 'c') + "\td" + std::string(40, 'e') + "\x1b\r\n\x1a",
       {"a\tb\x01\x1f" + std::string(20, 'c') + "\td" + std::string(40, 'e') + "\x1b"}},
      {"empty file", "", {}},
      {"only the mark", "\x1a", {}},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.what);
    write_host_file("READ.TXT", c.bytes);
    con.open_file(1, "READ.TXT", "I");
    EXPECT_EQ(lines_of(1), c.lines);
    EXPECT_EQ(error_of([&] { con.read_file_line(1); }), 62);
    EXPECT_TRUE(con.at_end_of_file(1));
    con.close_files();
    // Read again into one text, line after line: the same lines, and a long line read before
    // leaves nothing in a shorter one.
    con.open_file(1, "READ.TXT", "I");
    Text line = "left over from before";
    std::vector<std::string> lines;
    while (!con.at_end_of_file(1)) {
      con.read_file_line(1, line);
      lines.push_back(line.bytes());
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(error_of([&] { con.read_file_line(1, line); }), 62);
    con.close_files();
  }
}

TEST_F(DiskFiles, AnAppendKeepsTheOldTextBeforeTheNew) {
  write_host_file("LOG.TXT", "ONE\r\n\x1a junk");
  con.open_file(1, "log.txt", "A");
  con.write_file(1, "TWO", true);
  con.close_files();
  EXPECT_EQ(folder_names("."), std::vector<std::string>{"LOG.TXT"});
  con.open_file(1, "LOG.TXT", "I");
  EXPECT_EQ(lines_of(1), (std::vector<std::string>{"ONE", "TWO"}));
}

TEST_F(DiskFiles, ASaveReplacesTheOldFileOnlyWhenClosed) {
  write_host_file("cat.pic", "OLD\r\n\x1a");
  con.open_file(1, "CAT.PIC", "O");
  con.write_file(1, Text(std::string(1000, '*')), true);
  // Half-way the disk still holds the old poster, and the save is not visible.
  EXPECT_EQ(read_host_file("cat.pic"), "OLD\r\n\x1a");
  con.open_file(2, "CAT.PIC", "I");
  EXPECT_EQ(lines_of(2), std::vector<std::string>{"OLD"});
  con.move_cursor(1, 1);
  con.list_files("*.*");
  EXPECT_EQ(trimmed_row(1), "cat     .pic");
  con.close_files();
  // The replaced file keeps its host name, so the folder never holds two spellings of it.
  EXPECT_EQ(folder_names("."), std::vector<std::string>{"cat.pic"});
  EXPECT_EQ(read_host_file("cat.pic").substr(0, 1003), std::string(1000, '*') + "\r\n\x1a");
}

struct TakenNameCase {
  const char* name;
  std::function<void()> make;
};

// A name taken by something that is no file cannot be made a file: the save is refused at its
// open, before anything is written, and the name keeps what it was.
TEST_F(DiskFiles, ANameTakenByAFolderOrALinkToNoFileIsRefusedAtTheOpen) {
  fs::create_directory("SUB.PIC");
  const TakenNameCase cases[] = {
      {"SUB.PIC", [] {}},
      {"FOLDER.PIC", [] { fs::create_directory_symlink("SUB.PIC", "FOLDER.PIC"); }},
      {"FULL.PIC", [] { fs::create_symlink("/dev/full", "FULL.PIC"); }},
      {"NOWHERE.PIC", [] { fs::create_symlink("MISSING.PIC", "NOWHERE.PIC"); }},
  };
  for (const TakenNameCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const std::vector<std::string> before = folder_names(".");
    EXPECT_EQ(error_of([&] { con.open_file(1, c.name, "O"); }), 67);
    EXPECT_EQ(error_of([&] { con.write_file(1, "*", true); }), 52);
    EXPECT_EQ(folder_names("."), before);
    EXPECT_TRUE(fs::is_directory("SUB.PIC"));
    EXPECT_TRUE(fs::is_empty("SUB.PIC"));
  }
  EXPECT_TRUE(fs::is_symlink("FULL.PIC"));
  EXPECT_TRUE(fs::is_symlink("NOWHERE.PIC"));
}

// A save through a link to a poster replaces that poster where it stands, with its mode, and
// the link stays a link.
TEST_F(DiskFiles, ASaveThroughALinkReplacesTheLinkedPoster) {
  fs::create_directory("elsewhere");
  write_host_file("elsewhere/REAL.PIC", "OLD\r\n\x1a");
  fs::permissions("elsewhere/REAL.PIC", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("elsewhere/REAL.PIC", "LINK.PIC");
  con.open_file(1, "link.pic", "O");
  con.write_file(1, "* *", true);
  con.close_files();
  EXPECT_TRUE(fs::is_symlink("LINK.PIC"));
  EXPECT_EQ(fs::read_symlink("LINK.PIC"), "elsewhere/REAL.PIC");
  EXPECT_EQ(read_host_file("elsewhere/REAL.PIC").substr(0, 6), "* *\r\n\x1a");
  EXPECT_EQ(fs::status("elsewhere/REAL.PIC").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(folder_names("elsewhere"), std::vector<std::string>{"REAL.PIC"});
  EXPECT_EQ(folder_names("."), (std::vector<std::string>{"LINK.PIC", "elsewhere"}));
}

// A drive may come from someone else, links and all: a link that leads out of the drive is no
// poster of the drive, and a save (or an append) through it is refused at the open, so a poster
// saved as CAT.PIC never overwrites a file elsewhere, however the link is spelt.
TEST_F(DiskFiles, ASaveThroughALinkOutOfTheDriveIsRefusedAtTheOpen) {
  const ScratchFolder outside("pq-outside");
  write_host_file((outside / "PRECIOUS.TXT").string(), "mine\n");
  fs::create_directory("inner");
  const fs::path here = fs::current_path();
  struct Case {
    const char* name;
    fs::path target;
  };
  const Case cases[] = {
      {"ABSOLUTE.PIC", outside / "PRECIOUS.TXT"},
      {"RELATIVE.PIC", fs::relative(outside / "PRECIOUS.TXT", here)},
      {"DOTDOT.PIC", fs::path("inner") / ".." / fs::relative(outside / "PRECIOUS.TXT", here)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_symlink(c.target, c.name);
    for (const char* mode : {"O", "A"}) {
      EXPECT_EQ(error_of([&] { con.open_file(1, c.name, mode); }), 67);
      EXPECT_EQ(error_of([&] { con.write_file(1, "*", true); }), 52);
    }
    EXPECT_TRUE(fs::is_symlink(c.name));
  }
  EXPECT_EQ(read_host_file(outside / "PRECIOUS.TXT"), "mine\n");
  EXPECT_EQ(folder_names(outside.path()), std::vector<std::string>{"PRECIOUS.TXT"});
}

TEST_F(DiskFiles, ASaveNeverClosedLeavesTheOldFileAndNoTrace) {
  write_host_file("CAT.PIC", "OLD\r\n\x1a");
  {
    Console other(*machine);
    other.open_file(1, "CAT.PIC", "O");
    other.write_file(1, Text(std::string(500, '*')), true);
  }
  EXPECT_EQ(folder_names("."), std::vector<std::string>{"CAT.PIC"});
  EXPECT_EQ(read_host_file("CAT.PIC"), "OLD\r\n\x1a");
}

TEST_F(DiskFiles, LeftoversOfAKilledSaveAreCleanedUpAndNeverShown) {
  // A save's hidden file whose process is gone, and one of a process that still runs.
  write_host_file(".pqsave-999999999-0", "half a poster");
  const std::string running = ".pqsave-" + std::to_string(getpid()) + "-77";
  write_host_file(running, "a save in progress");
  write_host_file("CAT.PIC", "OLD\r\n\x1a");
  con.list_files("*.*");
  EXPECT_EQ(trimmed_row(1), "CAT     .PIC");
  EXPECT_EQ(folder_names("."), (std::vector<std::string>{running, "CAT.PIC"}));
  EXPECT_EQ(error_of([&] { con.open_file(1, ".pqsave-999999999-0", "I"); }), 52);
}

constexpr int kStarted = -1;  // the program was replaced by another

struct EndCase {
  const char* what;
  std::function<void(Console&)> end;
  int status;
};

// Every way a program ends closes its files, a save with its end mark.
TEST_F(DiskFiles, EveryEndClosesTheFiles) {
  write_startable_file("NEXT.EXE");
  const EndCase cases[] = {
      {"end", [](Console& c) { c.end_program(); }, kNormalEndStatus},
      {"past the last line", [](Console&) {}, kNormalEndStatus},
      {"untrapped error", [](Console& c) { c.read_file_line(9); }, kAbnormalEndStatus},
      {"break", [](Console&) { throw BreakRequest{}; }, kAbnormalEndStatus},
      {"start", [](Console& c) { c.start_program("NEXT"); }, kStarted},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("SAVED.PIC");
    loaded.clear();
    int status = run_lines({
        {1, [&] { con.open_file(1, "SAVED.PIC", "O"); con.write_file(1, "AB", true); return 2; }},
        {2, [&] { c.end(con); return kPastLastLine; }},
    });
    if (c.status == kStarted) {
      EXPECT_EQ(loaded.size(), 1u);
    } else {
      EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(read_host_file("SAVED.PIC").substr(0, 5), "AB\r\n\x1a");
    EXPECT_EQ(error_of([&] { con.read_file_line(1); }), 52);
  }
}

TEST_F(DiskFiles, ARestartClosesTheFiles) {
  int runs = 0;
  run_lines({
      {1, [&] { return ++runs == 1 ? 2 : 3; }},
      {2, [&] { con.open_file(1, "SAVED.PIC", "O"); con.write_file(1, "AB", true); con.restart_program(); return 0; }},
      {3, [&] { EXPECT_EQ(read_host_file("SAVED.PIC").substr(0, 5), "AB\r\n\x1a"); con.open_file(1, "SAVED.PIC", "I"); return 0; }},
  });
  EXPECT_EQ(runs, 2);
}

TEST_F(DiskFiles, TheKeyboardIsReadAsAFileAndShowsNothing) {
  // The LF behind a CR belongs to the line end; a key without a character is 0 and its scan code.
  const Keystroke keys[] = {{'H', 35}, {'I', 23}, {'\r', 28}, {'\n', 28}, {'A', 30}, {0, 72}, {'\r', 28}};
  for (Keystroke key : keys) put_key(*machine, key);
  con.open_file(1, "KYBD:", "I");
  EXPECT_EQ(con.read_file_line(1).bytes(), "HI");
  EXPECT_EQ(con.read_file_line(1).bytes(), "AH");  // a key without a character: its scan code
  EXPECT_FALSE(con.at_end_of_file(1));
  EXPECT_EQ(trimmed_row(1), "");
  press_break(*machine);
  EXPECT_THROW(con.read_file_line(1), BreakRequest);
}

TEST_F(DiskFiles, AKeyboardLineOfTheLongestLengthIsEndedByTheEnterThatFollows) {
  // More keys than the type-ahead ring holds: a typist who waits while it is full.
  const auto read_while_typing = [this](const std::string& keys, int lines) {
    std::thread typist([this, keys] {
      // The only one putting keys in: room seen stays room, and no key is refused.
      constexpr int kRingRoom = 15;
      for (char c : keys) {
        while (keys_waiting(*machine) >= kRingRoom) std::this_thread::yield();
        EXPECT_TRUE(put_key(*machine, {static_cast<uint8_t>(c), 0}));
      }
    });
    std::vector<std::string> read;
    for (int i = 0; i < lines; ++i) read.push_back(con.read_file_line(1).bytes());
    typist.join();
    return read;
  };
  const std::string k255(255, 'k');
  con.open_file(1, "KYBD:", "I");
  // The line is complete with its 255th key: it does not wait for a key behind it.
  EXPECT_EQ(read_while_typing(k255, 1), std::vector<std::string>{k255});
  EXPECT_EQ(read_while_typing("\r\nNEXT\r", 1), std::vector<std::string>{"NEXT"});
  EXPECT_EQ(read_while_typing(k255 + "MORE\r", 2), (std::vector<std::string>{k255, "MORE"}));
}

TEST_F(DiskFiles, TheScreenIsWrittenAsAFile) {
  con.open_file(1, "SCRN:", "O");
  con.write_file(1, "HELLO", false);
  con.write_file(1, " THERE", true);
  con.write_file(1, "NEXT", true);
  con.close_files();
  EXPECT_EQ(trimmed_row(1), "HELLO THERE");
  EXPECT_EQ(trimmed_row(2), "NEXT");
  EXPECT_EQ(trimmed_row(3), "");  // no end mark on a device
  EXPECT_EQ(con.cursor_row(), 3);
}

TEST_F(DiskFiles, LptOneIsWrittenAsAFileWhenTheMachineHasAPrinter) {
  std::unique_ptr<MachineState> with_printer = make_private_machine();
  const fs::path printed = drive.path() / "printed.txt";
  with_printer->printer.sink = PrinterSink::file;
  std::strcpy(with_printer->printer.path, printed.c_str());
  Console printing(*with_printer);
  EXPECT_EQ(error_of([&] { printing.open_file(1, "lpt1:", "I"); }), 54);
  EXPECT_EQ(error_of([&] { printing.open_file(1, "LPT2:", "O"); }), 68);
  printing.open_file(1, "LPT1:", "O");
  printing.write_file(1, "AB", true);
  printing.write_file(1, "CD", false);
  printing.close_files();
  // No end mark goes to a device.
  EXPECT_EQ(read_host_file(printed), "AB\r\nCD");
}

TEST_F(DiskFiles, AMountedDriveIsItsOwnFolder) {
  const fs::path mounted = drive.path() / "mounted";
  fs::create_directory(mounted);
  setenv("PIXELQUILTER_DRIVE_D", mounted.c_str(), 1);
  con.open_file(1, "d:CAT.PIC", "O");
  con.write_file(1, "AB", true);
  con.close_files();
  EXPECT_EQ(read_host_file(mounted / "CAT.PIC").substr(0, 5), "AB\r\n\x1a");
  EXPECT_EQ(error_of([&] { con.open_file(1, "CAT.PIC", "I"); }), 53);
  con.open_file(1, "D:cat.pic", "I");
  EXPECT_EQ(con.read_file_line(1).bytes(), "AB");
  con.close_files();
  con.list_files("D:*.PIC");
  EXPECT_EQ(trimmed_row(1), "CAT     .PIC");
  // A mount whose folder went away is a drive that is not ready.
  fs::remove_all(mounted);
  EXPECT_EQ(error_of([&] { con.open_file(1, "D:CAT.PIC", "O"); }), 71);
  EXPECT_EQ(error_of([&] { con.list_files("D:*.*"); }), 71);
  unsetenv("PIXELQUILTER_DRIVE_D");
  EXPECT_EQ(error_of([&] { con.list_files("D:*.*"); }), 71);
}

}  // namespace
}  // namespace pq::test
