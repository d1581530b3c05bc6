// The editor's save and load of a full 133 x 200 canvas, as the real PQEDIT.EXE on a shared
// machine, driven by keys one per wait.
//
//   save, load:  the editor's CPU time from the Enter that ends the file name to its next wait
//                for a key, so the program's start is not in it, against the floor of the same
//                file work done plainly in the same rounds: for the save one write of the
//                whole file, fsync, rename and the folder's fsync (target: under 2 times it),
//                for the load open, read and close of the file (target: under 10 times it)
//   a key:       the editor's CPU for a key that is no command, the wake-up and the next wait
//                that both figures hold
//
// A load is measured after another load of the same poster, and so is its floor: right after a
// save the editor has slept in the save's fsync, and its first load pays for the caches that
// the sleep let go cold, which is the save's cost and not the load's.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figure_table.h"
#include "bench/process_cpu.h"
#include "bench/program_on_machine.h"

namespace {

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace fs = std::filesystem;
using namespace pq::bench;

constexpr const char* kFigures = "editor: save and load of a full 133 x 200 canvas";
constexpr int kSamples = 15;
constexpr int kCanvasWidth = 133;
constexpr int kCanvasHeight = 200;

double cpu_ms_now() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) * 1e-6;
}

// The CPU of a save done plainly: the bytes of `poster` written once beside it under a hidden
// name, fsync, renamed over it, the folder's fsync.
double plain_save_cpu_ms(const fs::path& poster, const std::string& bytes) {
  const double before = cpu_ms_now();
  const fs::path hidden = poster.parent_path() / ".plain-save";
  const int fd = open(hidden.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || fsync(fd) != 0) return -1;
  close(fd);
  if (rename(hidden.c_str(), poster.c_str()) != 0) return -1;
  const int folder = open(poster.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || fsync(folder) != 0) return -1;
  close(folder);
  return cpu_ms_now() - before;
}

// The CPU of reading `poster` whole: open, read, close.
double plain_load_cpu_ms(const fs::path& poster) {
  std::vector<char> bytes(1 << 16);
  const double before = cpu_ms_now();
  const int fd = open(poster.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  while (read(fd, bytes.data(), bytes.size()) > 0) {
  }
  close(fd);
  return cpu_ms_now() - before;
}

// The editor's CPU for the command `command` ("S" or "L") on file `name`, from the Enter that
// ends the name to the editor's next wait; -1 when the editor did not come back.
double command_cpu_ms(ProgramOnMachine& editor, char command, const std::string& name) {
  if (!editor.type(static_cast<uint8_t>(command)) || !editor.type(name)) return -1;
  const double before = cpu_seconds_of(editor.pid());
  if (!editor.type('\r')) return -1;
  return (cpu_seconds_of(editor.pid()) - before) * 1000;
}

// The editor's CPU for a key that is no command ("Z"): the wake-up from the key wait, the key
// tested against the commands and the next wait, which every command's figure holds too.
double key_cpu_ms(ProgramOnMachine& editor) {
  const double before = cpu_seconds_of(editor.pid());
  if (!editor.type('Z')) return -1;
  return (cpu_seconds_of(editor.pid()) - before) * 1000;
}

int measure_editor(const fs::path& drive) {
  // A white poster of the whole canvas to load, and a canvas painted to its far corner to save.
  {
    std::ofstream out(drive / "WHITE.PIC", std::ios::binary);
    for (int y = 0; y < kCanvasHeight; ++y) out << std::string(kCanvasWidth, '*') << "\r\n";
    out << '\x1a';
  }
  ProgramOnMachine editor(PQ_PQEDIT_EXE, drive);
  bool painted = editor.waiting();
  for (int i = 0; painted && i < kCanvasWidth - 1; ++i) painted = editor.type('3');  // down right
  for (int i = kCanvasWidth - 1; painted && i < kCanvasHeight - 1; ++i) painted = editor.type('2');
  std::vector<double> key_ms, save_ms, load_ms, save_ratio, load_ratio, plain_save_ms, plain_load_ms;
  for (int i = 0; painted && i < kSamples; ++i) {
    const double save = command_cpu_ms(editor, 'S', "FULL.PIC");
    const double load_after_save = command_cpu_ms(editor, 'L', "WHITE.PIC");
    const double load = command_cpu_ms(editor, 'L', "WHITE.PIC");
    if (save < 0 || load_after_save < 0 || load < 0) break;
    const std::string saved_bytes = read_whole(drive / "FULL.PIC");
    const double plain_save = plain_save_cpu_ms(drive / "PLAIN.PIC", saved_bytes);
    const double plain_load_after_save = plain_load_cpu_ms(drive / "WHITE.PIC");
    const double plain_load = plain_load_cpu_ms(drive / "WHITE.PIC");
    if (plain_save <= 0 || plain_load_after_save <= 0 || plain_load <= 0) break;
    const double key = key_cpu_ms(editor);
    if (key < 0) break;
    key_ms.push_back(key);
    save_ms.push_back(save);
    load_ms.push_back(load);
    plain_save_ms.push_back(plain_save);
    plain_load_ms.push_back(plain_load);
    save_ratio.push_back(save / plain_save);
    load_ratio.push_back(load / plain_load);
  }
  const auto saved = fs::exists(drive / "FULL.PIC") ? fs::file_size(drive / "FULL.PIC") : 0;
  if (save_ms.empty() || saved < static_cast<uintmax_t>(kCanvasWidth * kCanvasHeight)) {
    print_missing("editor: save and load", "the editor did not save a full canvas", "< 1 ms CPU");
    return 1;
  }
  const std::string save_floor = "plain write, fsync, rename, folder fsync: " +
                                 shown(summarise(plain_save_ms).median) + " ms";
  const std::string load_floor = "plain open, read, close, after a read: " + shown(summarise(plain_load_ms).median) + " ms";
  print_row("editor: save of a full 133 x 200 canvas, CPU", save_ms, " ms", "", save_floor);
  print_row("editor: save, CPU against the plain save", save_ratio, " x", "< 2 x", save_floor);
  print_row("editor: load of a full 133 x 200 canvas after a load, CPU", load_ms, " ms", "", load_floor);
  print_row("editor: load, CPU against the plain read", load_ratio, " x", "< 10 x", load_floor);
  print_row("editor: a key that is no command, CPU", key_ms, " ms", "",
            "the wake-up and the next wait, which the save and the load hold too");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (only_listed(argc, argv, kFigures)) return 0;
  const fs::path drive = fs::temp_directory_path() / ("pq_editor_bench_" + std::to_string(getpid()));
  fs::create_directories(drive);
  const int status = measure_editor(drive);
  fs::remove_all(drive);
  return status;
}
