#pragma once
// A console on a private machine whose current folder (drive C:) is a fresh folder, with the
// files closed at every end as in a real program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <algorithm>
#include <vector>

#include "console/console_error.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

namespace pq::test {

class DiskFixture : public ProgramFixture {
 protected:
  DiskFixture() {
    con.set_file_closer([this] { con.close_files_quietly(); });
  }

  // The error number a call raises, or 0 when it raises none.
  template <class Call>
  static int error_of(Call call) {
    try {
      call();
    } catch (const ConsoleError& error) {
      return error.number;
    }
    return 0;
  }

  // Every name in a folder, hidden ones included, in byte order.
  static std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The lines a file gives until it is at its end.
  std::vector<std::string> lines_of(int number) {
    std::vector<std::string> lines;
    while (!con.at_end_of_file(number)) lines.push_back(con.read_file_line(number).bytes());
    return lines;
  }

  CurrentTempFolder drive;
};

}  // namespace pq::test
