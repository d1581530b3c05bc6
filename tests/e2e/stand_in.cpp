// A small suite program for the end-to-end tests, installed under a suite program's name: it
// shows each key it gets and answers a few of them, so that a key script can check what
// survives a program start and how the launcher ends a chain.
//
//   m  starts PQMENU.EXE           g  mode 1 with a line of text and a few pixels
//   b  beeps                       h  works on without ever polling again
//   p  prints a line on LPT1       s  starts over
//   q  ends the program            any key  is shown as [CODE] or [0,SCAN]
//   r  reads a line after the prompt "? " and shows it in quotation marks on the next row
//   j  the cursor to row 24, column 30, where an input soon scrolls
//   l  lists the files of C:       d  lists the files of D:
//   w  opens SAVED.PIC as file 1 and writes a line to it, leaving it open
//   n  lists *.NON, which nothing matches
//   k  turns deaf to SIGTERM and starts a helper process, deaf too, that waits for ever; its
//      pid is written to HELPER.PID in the current folder

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>

#include "console/program_runner.h"

namespace {

class StandIn : public pq::Program {
 public:
  explicit StandIn(pq::Console& console) : con(console) {}

  int run_line(int line) override {
    switch (line) {
      case 1:
        con.print_text("Stand-in on the suite's machine", pq::ItemEnd::line_end);
        return 2;
      case 2:
        key = con.poll_key();
        return key.empty() ? 2 : 3;
      case 3:
        con.print_text(shown(key), pq::ItemEnd::stay);
        return 4;
      case 4:
        if (key == "m") con.start_program("PQMENU.EXE");
        if (key == "q") con.end_program();
        if (key == "b") con.print_text(pq::char_text(7), pq::ItemEnd::stay);
        if (key == "p") con.print_on_printer("Printed by the stand-in");
        if (key == "s") con.restart_program();
        return 5;
      case 5:
        if (key == "g") draw_in_mode_1();
        if (key == "l" || key == "d" || key == "n") {
          con.end_line();
          con.list_files(key == "l" ? "*.*" : key == "d" ? "D:*.*" : "*.NON");
        }
        if (key == "w") {
          con.open_file(1, "SAVED.PIC", "O");
          con.write_file(1, "* * written by the stand-in", true);
        }
        if (key == "h") return 6;
        if (key == "j") con.move_cursor(24, 30);
        if (key == "r") return 7;
        if (key == "k") start_stubborn_helper();
        return 2;
      case 6:
        return 6;
      case 7:
        line_read = con.read_line("? ");
        return 8;
      case 8:
        con.print_text("\"" + line_read + "\"", pq::ItemEnd::line_end);
        return 2;
    }
    return pq::kPastLastLine;
  }

 private:
  static pq::Text shown(const pq::Text& key) {
    std::string text = "[" + std::to_string(key.code_at(0));
    if (key.length() == 2) text += "," + std::to_string(key.code_at(1));
    return pq::Text(text + "]");
  }

  static void start_stubborn_helper() {
    std::signal(SIGTERM, SIG_IGN);
    pid_t helper = fork();
    if (helper == 0) {
      for (;;) pause();
    }
    std::ofstream("HELPER.PID") << helper << "\n";
  }

  void draw_in_mode_1() {
    con.set_screen_mode(1);
    con.print_text("Mode 1", pq::ItemEnd::line_end);
    for (int x = 0; x < 320; x += 2) con.set_pixel(x, 199);
    con.set_pixel(319, 0);
  }

  pq::Console& con;
  pq::Text key;
  pq::Text line_read;
};

}  // namespace

int main(int argc, char** argv) {
  return pq::program_main(argc, argv,
                          [](pq::Console& console) { return std::make_unique<StandIn>(console); });
}
