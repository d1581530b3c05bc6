// The listing of file names: the wildcard match of the 8+3 forms, the 12-character layout and
// its rows, name order, and what is never listed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/files/disk_fixture.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;

using FileListing = DiskFixture;

// Seven posters, and what a listing must never show: names that are no 8+3 names, a folder,
// the hidden file of a save in progress.
void fill_drive() {
  for (const char* name : {"G.PIC", "F.PIC", "E.PIC", "D.PIC", "C.PIC", "B.PIC", "A.PIC"}) {
    write_host_file(name, "*\r\n\x1a");
  }
  write_host_file("LONGNAMEX.PIC", "");
  write_host_file("A.B.PIC", "");
  write_host_file("TRAIL.", "");
  write_host_file("NOTE", "");
  write_host_file("pq.txt", "");
  fs::create_directory("DIR.PIC");
}

TEST_F(FileListing, SevenNamesFillOneRowOfSixAndOneMore) {
  fill_drive();
  con.list_files("*.PIC");
  EXPECT_EQ(trimmed_row(1), "A       .PIC B       .PIC C       .PIC D       .PIC E       .PIC F       .PIC");
  EXPECT_EQ(trimmed_row(2), "G       .PIC");
  EXPECT_EQ(con.cursor_row(), 3);
  EXPECT_EQ(con.cursor_column(), 1);
}

TEST_F(FileListing, AFortyColumnScreenTakesThreeARow) {
  fill_drive();
  con.set_text_width(40);
  con.list_files("*.PIC");
  EXPECT_EQ(trimmed_row(1), "A       .PIC B       .PIC C       .PIC");
  EXPECT_EQ(trimmed_row(2), "D       .PIC E       .PIC F       .PIC");
  EXPECT_EQ(trimmed_row(3), "G       .PIC");
  EXPECT_EQ(con.cursor_row(), 4);
}

TEST_F(FileListing, AListingFromTheMiddleOfARowKeepsTheColumnRule) {
  fill_drive();
  con.move_cursor(5, 60);
  con.list_files("?.PIC");
  // From column 60 a name ends at 71: 71 + 13 reaches 80, so every name ends its row.
  EXPECT_EQ(trimmed_row(5), std::string(59, ' ') + "A       .PIC");
  EXPECT_EQ(trimmed_row(6), "B       .PIC C       .PIC D       .PIC E       .PIC F       .PIC G       .PIC");
  EXPECT_EQ(con.cursor_row(), 7);
}

struct PatternCase {
  const char* pattern;
  std::string row;  // the first row, trimmed; empty when nothing matches (53)
};

TEST_F(FileListing, PatternsMatchTheEightPlusThreeForms) {
  fill_drive();
  write_host_file("CAT.PIC", "");
  write_host_file("CATS.TXT", "");
  const PatternCase cases[] = {
      {"*.*", "A       .PIC B       .PIC C       .PIC CAT     .PIC CATS    .TXT D       .PIC"},
      {"C*.*", "C       .PIC CAT     .PIC CATS    .TXT"},
      {"c??.pic", "C       .PIC CAT     .PIC"},  // "?" matches the blank padding too
      {"C?T*.*", "CAT     .PIC CATS    .TXT"},
      {"CAT.*", "CAT     .PIC"},
      {"C*Z.TXT", "CATS    .TXT"},                // after "*" the rest of the name part is passed over
      {"*", "NOTE"},                              // "*" alone: names without an extension
      {"C:*.T*", "CATS    .TXT pq      .txt"},
      {"", "A       .PIC B       .PIC C       .PIC CAT     .PIC CATS    .TXT D       .PIC"},
      {"*.BAS", ""},
      {"DIR.PIC", ""},
      {"LONGNAME.PIC", ""},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    con.clear_screen();
    EXPECT_EQ(error_of([&] { con.list_files(c.pattern); }), c.row.empty() ? 53 : 0);
    EXPECT_EQ(trimmed_row(1), c.row);
  }
}

TEST_F(FileListing, NothingMatchingWritesNothing) {
  con.move_cursor(3, 7);
  EXPECT_EQ(error_of([&] { con.list_files("*.PIC"); }), 53);
  EXPECT_EQ(con.cursor_row(), 3);
  EXPECT_EQ(con.cursor_column(), 7);
  EXPECT_EQ(error_of([&] { con.list_files("E:*.PIC"); }), 71);
  EXPECT_EQ(error_of([&] { con.list_files("SCRN:"); }), 52);
  EXPECT_EQ(error_of([&] { con.list_files("../*.*"); }), 52);
  EXPECT_EQ(trimmed_row(3), "");
}

TEST_F(FileListing, NamesComeInTheByteOrderOfTheirSpelling) {
  for (const char* name : {"b.pic", "a.pic", "B2.PIC", "A1.PIC", "_.PIC"}) write_host_file(name, "");
  con.list_files("*.pic");
  EXPECT_EQ(trimmed_row(1), "A1      .PIC B2      .PIC _       .PIC a       .pic b       .pic");
}

// Host names are UTF-8 and shown as the code page 437 characters they spell; what code page
// 437 cannot spell, or what is no UTF-8, stays invisible, as does a name that a blank would
// make another's.
TEST_F(FileListing, HostNamesAreShownAsTheCharactersTheySpell) {
  for (const char* name : {"CAF\u00c9.PIC", " CAT.PIC", "A B.PIC", "A+B.PIC", "\u2302.PIC"}) {
    write_host_file(name, "*\r\n\x1a");
  }
  for (const char* name : {"CAF\x90.PIC", "\u65e5.PIC", "CAT .PIC", "CAT.PI ", "A*.PIC", "B\x7f.PIC"}) {
    write_host_file(name, "");
  }
  con.list_files("*.PIC");
  EXPECT_EQ(trimmed_row(1), " CAT    .PIC A B     .PIC A+B     .PIC CAF\x90    .PIC \x7f       .PIC");
  EXPECT_EQ(trimmed_row(2), "");
  // And such a name is typed as those characters.
  con.open_file(1, "caf\x90.pic", "I");
  EXPECT_EQ(con.read_file_line(1).bytes(), "*");
  EXPECT_EQ(error_of([&] { con.open_file(2, "CAT .PIC", "I"); }), 53);
  con.open_file(2, " CAT.PIC", "I");
}

}  // namespace
}  // namespace pq::test
