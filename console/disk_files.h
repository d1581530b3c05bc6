#pragma once
// The program's files: disk files by number (1 to 127) on the drives of the virtual disk, the
// devices KYBD, SCRN and LPT1 to LPT3 opened by name, and the listing of file names.
//
// Disk files are text in 128-byte records. A file written here ends its text with the byte 26
// and is a whole number of records long. Nothing written replaces a file on the disk until
// the file is closed complete: a save that fails leaves the old file as it was. A new file
// that fills the disk keeps the records written before, as all there is of it.

#include <memory>
#include <vector>

#include "console/file_channel.h"
#include "console/file_names.h"
#include "console/text.h"

namespace pq {

class Printer;
class Screen;

class DiskFiles {
 public:
  DiskFiles(Screen& screen, Printer& printer);
  ~DiskFiles();
  DiskFiles(const DiskFiles&) = delete;
  DiskFiles& operator=(const DiskFiles&) = delete;

  // Mode "I" input, "O" output ("R" random and "A" append accepted too), first letter only,
  // either case.
  void open_file(int number, const Text& name, const Text& mode);
  Text read_file_line(int number);
  // The same into `line`, in the room it already has.
  void read_file_line(int number, Text& line);
  void write_file(int number, const Text& text, bool line_end);
  bool at_end_of_file(int number);
  // Every open file, the last opened first; a save gets its end mark and replaces the old file.
  void close_files();
  // The names that match the pattern ("*" and "?" allowed), six to a row of 80 columns.
  void list_files(const Text& pattern);

  // close_files for a program's end, where nobody is left to hear of a failure.
  void close_files_quietly() noexcept;

 private:
  enum class Access { input, output, random, append };
  struct OpenFile {
    int number;
    Access access;
    FileTarget target;
    std::unique_ptr<FileChannel> channel;
  };

  OpenFile& open_numbered(int number);
  std::unique_ptr<FileChannel> open_device(const FileTarget& target, Access access);
  std::unique_ptr<FileChannel> open_on_disk(const FileTarget& target, Access access);
  void refuse_second_opening(const FileTarget& target) const;
  static void refuse_link_out_of_drive(const std::string& folder, const std::string& host_name);
  void forget(int number);
  void write_listed_name(const DosName& name);

  Screen& screen_;
  Printer& printer_;
  std::vector<OpenFile> files_;  // in the order they were opened
};

}  // namespace pq
