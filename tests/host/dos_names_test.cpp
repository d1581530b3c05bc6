// How host file names are seen as 8+3 names: UTF-8 spellings of code page 437 codes, the
// characters a file name may hold, and the names that stay invisible.

#include "host/dos_names.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pq {
namespace {

struct HostNameCase {
  const char* host_name;
  std::optional<DosName> seen;  // nothing when the file is invisible
};

TEST(DosNames, HostNamesAreSeenAsTheCodePageCharactersTheySpell) {
  const HostNameCase cases[] = {
      {"CAT.PIC", DosName{"CAT", "PIC"}},
      {"cat", DosName{"cat", ""}},
      {"CAF\u00c9.PIC", DosName{"CAF\x90", "PIC"}},
      {"\u2302\u2591\u00a0.\u00df", DosName{"\x7f\xb0\xff", "\xe1"}},
      {"A B.P C", DosName{"A B", "P C"}},
      {" CAT.PIC", DosName{" CAT", "PIC"}},
      {"[A+B];=.<|>", DosName{"[A+B];=", "<|>"}},
      // A blank at the end of a part would be the padding of another name.
      {"CAT .PIC", std::nullopt},
      {"CAT.PI ", std::nullopt},
      {" .PIC", std::nullopt},
      // Characters code page 437 lacks, or bytes that are no UTF-8.
      {"\u65e5.PIC", std::nullopt},
      {"\u263a.PIC", std::nullopt},       // code 1's symbol: no name holds a control code
      {"A\x7f.PIC", std::nullopt},         // the host's DEL is no house
      {"CAF\x90.PIC", std::nullopt},       // a lone byte
      {"CAF\xc3\x89\xc3.PIC", std::nullopt},  // a sequence cut short
      {"\xc1\x81.PIC", std::nullopt},      // an overlong "A"
      {"\xed\xa0\x80.PIC", std::nullopt},  // a surrogate
      // Not 8+3, or holding what a name may not.
      {"WEBCAMERA.PIC", std::nullopt},
      {"A.PICT", std::nullopt},
      {"A.B.C", std::nullopt},
      {"TRAIL.", std::nullopt},
      {".pqsave-1-0", std::nullopt},
      {"A*.PIC", std::nullopt},
      {"A?.PIC", std::nullopt},
      {"A:B", std::nullopt},
      {"A\\B", std::nullopt},
      {"A\tB", std::nullopt},
  };
  for (const HostNameCase& c : cases) {
    SCOPED_TRACE(c.host_name);
    const std::optional<DosName> seen = dos_name_of_host_file(c.host_name);
    ASSERT_EQ(seen.has_value(), c.seen.has_value());
    if (!seen) continue;
    EXPECT_EQ(seen->name, c.seen->name);
    EXPECT_EQ(seen->extension, c.seen->extension);
    // And a save of that name makes the same host name.
    EXPECT_EQ(host_file_name(*seen), c.host_name);
  }
}

// A program's name keeps DOS's stricter parse: no blank or sign that a file name may hold.
TEST(DosNames, AProgramNameTakesOnlyTheCharactersOfTheDosParser) {
  EXPECT_TRUE(parse_program_name("PQMENU").has_value());
  EXPECT_TRUE(parse_program_name("c:pqshow.exe").has_value());
  for (const char* refused : {"PQ MENU", "PQ+MENU", "PQ[1]", "*.EXE", "D:PQMENU", ""}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(parse_program_name(refused).has_value());
  }
}

// A folder of ordinary files, links and what is no file: a folder's files are its ordinary files
// and the links to them, in the byte order of their host names, and a lookup by name gives the
// first of them whose name matches, whatever the case.
TEST(DosNames, AFoldersFilesAreItsOrdinaryFilesAndTheLinksToThem) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("pq_dos_names_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "FOLDER.PIC");
  for (const char* file : {"white.pic", "WHITE.PIC", "Plain", "LONGNAMEX.PIC"}) std::ofstream(folder / file) << "*";
  fs::create_symlink("white.pic", folder / "LINK.PIC");
  fs::create_symlink("NOWHERE.PIC", folder / "GONE.PIC");
  fs::create_symlink("FOLDER.PIC", folder / "LINKDIR.PIC");
  std::error_code error;
  std::vector<std::string> names;
  for (const VisibleFile& file : visible_files(folder.string(), error)) {
    EXPECT_EQ(file.path, (folder / host_file_name(file.name)).string());
    names.push_back(host_file_name(file.name));
  }
  EXPECT_FALSE(error);
  EXPECT_EQ(names, (std::vector<std::string>{"LINK.PIC", "Plain", "WHITE.PIC", "white.pic"}));

  struct Lookup {
    DosName name;
    std::optional<std::string> found;  // host name
  };
  const Lookup lookups[] = {{{"White", "Pic"}, "WHITE.PIC"}, {{"link", "pic"}, "LINK.PIC"},
                            {{"PLAIN", ""}, "Plain"},        {{"GONE", "PIC"}, std::nullopt},
                            {{"FOLDER", "PIC"}, std::nullopt}, {{"LINKDIR", "PIC"}, std::nullopt},
                            {{"LONGNAME", "PIC"}, std::nullopt}};
  for (const Lookup& lookup : lookups) {
    SCOPED_TRACE(lookup.name.name + "." + lookup.name.extension);
    const std::optional<VisibleFile> file = visible_file_named(folder.string(), lookup.name, error);
    EXPECT_FALSE(error);
    ASSERT_EQ(file.has_value(), lookup.found.has_value());
    const std::optional<std::string> path = find_in_folder(folder.string(), lookup.name);
    ASSERT_EQ(path.has_value(), lookup.found.has_value());
    if (!file) continue;
    EXPECT_EQ(file->path, (folder / *lookup.found).string());
    EXPECT_EQ(host_file_name(file->name), *lookup.found);
    EXPECT_EQ(*path, file->path);
  }

  // A folder that is not there cannot be read.
  EXPECT_TRUE(visible_files((folder / "NONE").string(), error).empty());
  EXPECT_TRUE(error);
  EXPECT_FALSE(visible_file_named((folder / "NONE").string(), {"WHITE", "PIC"}, error).has_value());
  EXPECT_TRUE(error);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace pq
