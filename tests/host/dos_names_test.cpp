// How host file names are seen as 8+3 names: UTF-8 spellings of code page 437 codes, the
// characters a file name may hold, and the names that stay invisible.

#include "host/dos_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

}  // namespace
}  // namespace pq
