// The editor's save and load of a full 133 x 200 canvas, as the real PQEDIT.EXE on a shared
// machine, driven by keys one per wait.
//
//   save, load:  the editor's CPU time from the Enter that ends the file name to its next wait
//                for a key, so the program's start is not in it (target: under 1 ms each)

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figure_table.h"
#include "bench/process_cpu.h"
#include "bench/program_on_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace pq::bench;

constexpr const char* kFigures = "editor: save and load of a full 133 x 200 canvas";
constexpr int kSamples = 7;
constexpr int kCanvasWidth = 133;
constexpr int kCanvasHeight = 200;

// The editor's CPU for the command `command` ("S" or "L") on file `name`, from the Enter that
// ends the name to the editor's next wait; -1 when the editor did not come back.
double command_cpu_ms(ProgramOnMachine& editor, char command, const std::string& name) {
  if (!editor.type(static_cast<uint8_t>(command)) || !editor.type(name)) return -1;
  const double before = cpu_seconds_of(editor.pid());
  if (!editor.type('\r')) return -1;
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
  std::vector<double> save_ms, load_ms;
  for (int i = 0; painted && i < kSamples; ++i) {
    const double save = command_cpu_ms(editor, 'S', "FULL.PIC");
    const double load = command_cpu_ms(editor, 'L', "WHITE.PIC");
    if (save < 0 || load < 0) break;
    save_ms.push_back(save);
    load_ms.push_back(load);
  }
  const auto saved = fs::exists(drive / "FULL.PIC") ? fs::file_size(drive / "FULL.PIC") : 0;
  if (save_ms.empty() || saved < static_cast<uintmax_t>(kCanvasWidth * kCanvasHeight)) {
    print_missing("editor: save and load", "the editor did not save a full canvas", "< 1 ms CPU");
    return 1;
  }
  print_row("editor: save of a full 133 x 200 canvas, CPU", save_ms, " ms", "< 1 ms", "");
  print_row("editor: load of a full 133 x 200 canvas, CPU", load_ms, " ms", "< 1 ms", "");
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
