// The terminal monitor in a real terminal: tmux, on a socket of its own, runs the launcher in a
// pane with no display to open, so the launcher chooses the terminal by itself; send-keys types
// into the pane and capture-pane reads back what it shows. Every wait polls capture-pane with a
// generous bound, since a loaded machine may be slow to draw, and every session's server is
// killed at the end of its test.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "machine/character_rom.h"
#include "monitor/typed_text.h"
#include "tests/support/process_run.h"

extern char** environ;

namespace pq {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ProcessResult;
using test::ProcessSpec;

const fs::path kLauncher = PQ_LAUNCHER;
const fs::path kMenu = PQ_MENU_EXE;
const fs::path kStandIn = PQ_STAND_IN;
const fs::path kEditor = PQ_EDIT_EXE;
const fs::path kDisplayer = PQ_SHOW_EXE;
constexpr auto kPatience = 30s;

using test::read_host_file;

// This environment without a display, a surrounding tmux or a locale that is not UTF-8.
std::vector<std::string> tmux_environment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "TMUX" || name == "LANG" ||
        name.starts_with("LC_")) {
      continue;
    }
    environment.push_back(text);
  }
  environment.push_back("LANG=C.UTF-8");
  environment.push_back("LC_ALL=C.UTF-8");
  return environment;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The fullwidth forms that the wide view writes for letters, digits and signs.
bool is_wide(char32_t c) { return c >= 0xFF01 && c <= 0xFF5E; }
constexpr char32_t kRightHalf = 0;

// Text of the 40-column screens as the wide view shows it, two columns a character.
std::u32string fullwidth(const std::string& text) {
  std::u32string out;
  for (char c : text) {
    if (c == ' ') {
      out += U"  ";
    } else {
      out += static_cast<char32_t>(0xFF01 + (c - '!'));
      out += kRightHalf;
    }
  }
  return out;
}

// What stands in the drive under the names of the editor and the displayer.
enum class Others { stand_in, suite };

// One tmux server with one session whose first window runs the launcher through a small
// script: it notes the terminal's modes before and after and the launcher's pid and status.
class TmuxSession {
 public:
  // `menu_runs` false: PQMENU.EXE is a file that cannot be started. `drive_files` (name and
  // bytes) are in the drive before the launcher starts.
  TmuxSession(int columns, int rows, const std::string& program = "", bool menu_runs = true,
              Others others = Others::stand_in,
              const std::vector<std::pair<std::string, std::string>>& drive_files = {}) {
    folder_ = test::make_scratch_folder("pq-tmux");
    fs::create_directory(drive());
    if (menu_runs) {
      fs::create_symlink(kMenu, drive() / "PQMENU.EXE");
    } else {
      std::ofstream(drive() / "PQMENU.EXE") << "not a program\n";
    }
    const bool suite = others == Others::suite;
    fs::create_symlink(suite ? kDisplayer : kStandIn, drive() / "PQSHOW.EXE");
    fs::create_symlink(suite ? kEditor : kStandIn, drive() / "PQEDIT.EXE");
    for (const auto& [name, bytes] : drive_files) std::ofstream(drive() / name, std::ios::binary) << bytes;
    std::ofstream(folder_ / "tmux.conf") << "set -g default-terminal tmux-256color\n"
                                          << "set -g bell-action any\n";
    std::ofstream(folder_ / "run.sh")
        << "cd " << quoted(folder_.string()) << "\n"
        << "stty -g > before\n"
        << "sh -c 'echo $$ > pid; exec \"$@\"' launcher " << quoted(kLauncher.string())
        << " --dir drive " << program << "\n"
        << "echo $? > status\n"
        // Renamed when whole, so that a test that sees "after" reads all of it.
        << "stty -g > after.part && mv after.part after\n"
        << "exec sleep 600\n";
    tmux({"-f", (folder_ / "tmux.conf").string(), "new-session", "-d", "-s", "pq", "-x",
          std::to_string(columns), "-y", std::to_string(rows), "sh " + (folder_ / "run.sh").string()});
  }

  ~TmuxSession() {
    tmux({"kill-server"});
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path drive() const { return folder_ / "drive"; }
  // The launcher's current folder, where relative paths of its options lead.
  fs::path folder() const { return folder_; }

  ProcessResult tmux(std::vector<std::string> arguments) {
    ProcessSpec spec;
    spec.arguments = {"/usr/bin/tmux", "-u", "-S", (folder_ / "socket").string()};
    spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
    spec.folder = folder_;
    spec.environment = tmux_environment();
    return test::run_process(spec);
  }

  void send(const std::string& key) { tmux({"send-keys", "-t", "pq:0", key}); }

  // The pane's rows, a character for each of its columns: a wide character is followed by
  // kRightHalf for the column it takes besides. Trailing blanks are cut as capture-pane cuts
  // them.
  std::vector<std::u32string> rows() {
    std::vector<std::u32string> rows;
    std::istringstream lines(tmux({"capture-pane", "-p", "-t", "pq:0"}).output);
    for (std::string line; std::getline(lines, line);) {
      std::u32string columns;
      for (char32_t c : decode_utf8(line)) {
        columns += c;
        if (is_wide(c)) columns += kRightHalf;
      }
      rows.push_back(columns);
    }
    return rows;
  }

  // What the pane shows with its colours, as capture-pane -e writes it.
  std::string coloured() { return tmux({"capture-pane", "-p", "-e", "-t", "pq:0"}).output; }

  // Pastes `text` as a terminal's paste does: all of it written to the pane at once.
  void paste(const std::string& text) {
    const fs::path file = folder_ / "paste.txt";
    std::ofstream(file, std::ios::binary) << text;
    tmux({"load-buffer", file.string()});
    tmux({"paste-buffer", "-d", "-r", "-t", "pq:0"});
  }

  std::string format(const std::string& text) {
    std::string out = tmux({"display-message", "-p", "-t", "pq:0", text}).output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // Polls the pane until `done` holds for what it shows; false after kPatience.
  bool wait_for(const std::function<bool(const std::vector<std::u32string>&)>& done) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!done(rows())) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  bool wait_for_text(const std::u32string& text) {
    return wait_for([&](const auto& rows) {
      for (const std::u32string& row : rows) {
        if (row.find(text) != std::u32string::npos) return true;
      }
      return false;
    });
  }

  // Polls tmux's format until it gives `expected`.
  bool wait_for_format(const std::string& text, const std::string& expected) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (format(text) != expected) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // Polls the drive's file until it holds `expected` byte for byte.
  bool wait_for_file(const std::string& name, const std::string& expected) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (test::read_host_file(drive() / name) != expected) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // The launcher's exit status once the script noted it.
  std::optional<int> launcher_status() {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!fs::exists(folder_ / "after")) {
      if (std::chrono::steady_clock::now() > until) return std::nullopt;
      std::this_thread::sleep_for(50ms);
    }
    return std::stoi(read_host_file(folder_ / "status"));
  }

  pid_t launcher_pid() {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (read_host_file(folder_ / "pid").empty() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(50ms);
    }
    return static_cast<pid_t>(std::stol(read_host_file(folder_ / "pid")));
  }

  std::string modes_before() { return read_host_file(folder_ / "before"); }
  std::string modes_after() { return read_host_file(folder_ / "after"); }

 private:
  fs::path folder_;
};

std::u32string text_of(const std::string& utf8) {
  std::vector<char32_t> characters = decode_utf8(utf8);
  return {characters.begin(), characters.end()};
}

std::u32string repeated(int count, char32_t c) { return std::u32string(static_cast<size_t>(count), c); }

char32_t cell(const std::vector<std::u32string>& rows, int column, int row) {
  if (row >= static_cast<int>(rows.size()) || column >= static_cast<int>(rows[row].size())) return U' ';
  return rows[row][column];
}

bool row_starts_with(const std::vector<std::u32string>& rows, int row, const std::u32string& text) {
  return row < static_cast<int>(rows.size()) && rows[row].starts_with(text);
}

std::string shown(const std::vector<std::u32string>& rows) {
  std::string out;
  for (const std::u32string& row : rows) {
    for (char32_t c : row) {
      if (c != kRightHalf) out += c < 128 ? static_cast<char>(c) : '#';
    }
    out += '\n';
  }
  return out;
}

// The dots of a braille cell as bits `y * 2 + x`; none for anything else.
unsigned dots_of(char32_t cell) {
  if (cell < 0x2800 || cell > 0x28FF) return 0;
  static constexpr unsigned kUnicodeBit[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
  unsigned dots = 0;
  for (int dot = 0; dot < 8; ++dot) {
    if ((cell - 0x2800u) & kUnicodeBit[dot]) dots |= 1u << dot;
  }
  return dots;
}

using Pixels = std::vector<std::vector<bool>>;  // [y][x]

// The pixels of the exact view, each a dot of the braille cells in the pane's first 50 rows.
Pixels pixels_shown(const std::vector<std::u32string>& rows, int width) {
  Pixels pixels(200, std::vector<bool>(static_cast<size_t>(width), false));
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < width; ++x) pixels[y][x] = (dots_of(cell(rows, x / 2, y / 4)) >> ((y % 4) * 2 + x % 2)) & 1;
  }
  return pixels;
}

// A plain PBM (P1) as the dumps write it; empty when it is not whole yet.
Pixels read_pbm(const fs::path& path) {
  std::istringstream in(read_host_file(path));
  std::string magic;
  int width = 0, height = 0;
  if (!(in >> magic >> width >> height) || magic != "P1" || width <= 0 || height <= 0) return {};
  Pixels pixels(static_cast<size_t>(height), std::vector<bool>(static_cast<size_t>(width), false));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      char bit = 0;
      if (!(in >> bit)) return {};
      pixels[y][x] = bit == '1';
    }
  }
  return pixels;
}

// Whether the exact view shows `text` where a graphics mode writes it, at `row` and `column`
// counted from 1: every pixel of its glyphs a dot.
bool shows_text_at(const std::vector<std::u32string>& rows, int row, int column, const std::string& text) {
  const Pixels shown = pixels_shown(rows, 640);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t code = static_cast<uint8_t>(text[i]);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool lit = (kCharacterRom[code][y] >> (7 - x)) & 1;
        if (shown[(row - 1) * 8 + y][(column - 1 + static_cast<int>(i)) * 8 + x] != lit) return false;
      }
    }
  }
  return true;
}

// Whether no cell of the pane's first `count` rows holds a character that is no braille
// pattern: the exact view draws text as dots.
bool only_dots(const std::vector<std::u32string>& rows, int count) {
  for (int row = 0; row < count && row < static_cast<int>(rows.size()); ++row) {
    for (char32_t c : rows[row]) {
      if (c != U' ' && (c < 0x2800 || c > 0x28FF)) return false;
    }
  }
  return true;
}

TEST(TerminalInTmux, TheMenuFillsAnEightyByTwentyFiveTerminalAndTakesItsKeys) {
  TmuxSession session(80, 25);
  ASSERT_TRUE(session.wait_for_text(U"The Pixelquilter Development System.")) << shown(session.rows());
  const auto rows = session.rows();
  ASSERT_EQ(rows.size(), 25u) << shown(rows);
  EXPECT_EQ(rows[0], U"╔" + repeated(78, U'═') + U"╗");
  EXPECT_EQ(rows[7], U"╚" + repeated(78, U'═') + U"╝");
  EXPECT_TRUE(row_starts_with(rows, 24, U"80-column view, exact at 320 x 51  F11: Ctrl+Break  F12: leave"))
      << "the status line takes the menu's blank last row: " << shown(rows);
  session.send("1");
  EXPECT_TRUE(session.wait_for_text(U"Stand-in on the suite's machine")) << shown(session.rows());
}

TEST(TerminalInTmux, KeysArriveAsThePcsCodes) {
  TmuxSession session(80, 26, "PQSHOW");
  ASSERT_TRUE(session.wait_for_text(U"Stand-in on the suite's machine")) << shown(session.rows());
  const std::pair<const char*, const char*> keys[] = {
      {"a", "[97]"},          {"A", "[65]"},          {"é", "[130]"},       {"Enter", "[13]"},
      {"Tab", "[9]"},         {"BSpace", "[8]"},      {"Escape", "[27]"},   {"C-c", "[3]"},
      {"C-a", "[1]"},         {"Up", "[0,72]"},       {"Down", "[0,80]"},   {"Left", "[0,75]"},
      {"Right", "[0,77]"},    {"Home", "[0,71]"},     {"End", "[0,79]"},    {"PPage", "[0,73]"},
      {"NPage", "[0,81]"},    {"IC", "[0,82]"},       {"DC", "[0,83]"},     {"F1", "[0,59]"},
      {"F10", "[0,68]"},      {"S-F1", "[0,84]"},     {"C-F1", "[0,94]"},   {"C-Left", "[0,115]"},
      {"C-Right", "[0,116]"}, {"C-Home", "[0,119]"},  {"C-End", "[0,117]"}, {"C-NPage", "[0,118]"},
      {"M-a", "[0,30]"},      {"M-1", "[0,120]"},     {"BTab", "[0,15]"},   {"F11", "[3]"},
  };
  // The stand-in echoes each key it takes; the echoes of the screen's rows, joined, must grow
  // by each key's in turn.
  std::u32string expected;
  for (const auto& [key, echo] : keys) {
    session.send(key);
    expected += text_of(echo);
    const bool arrived = session.wait_for([&](const auto& rows) {
      std::u32string joined;
      for (size_t row = 1; row < rows.size() && row < 25; ++row) joined += rows[row];
      return joined == expected;
    });
    ASSERT_TRUE(arrived) << key << " should give " << echo << "\n" << shown(session.rows());
  }
}

TEST(TerminalInTmux, LineInputShowsTheCursorAndTakesItsEditingKeysAndCtrlBreak) {
  TmuxSession session(80, 26, "PQSHOW");
  ASSERT_TRUE(session.wait_for_text(U"Stand-in on the suite's machine")) << shown(session.rows());
  EXPECT_EQ(session.format("#{cursor_flag}"), "0") << "no cursor while the program polls";
  // "r" is echoed as [114], then the line input's prompt "? " follows on the same row.
  session.send("r");
  ASSERT_TRUE(session.wait_for_text(U"[114]?")) << shown(session.rows());
  EXPECT_TRUE(session.wait_for_format("#{cursor_flag} #{cursor_x},#{cursor_y}", "1 7,1"));
  for (const char* key : {"c", "a", "t", "Left", "Left", "DC"}) session.send(key);
  ASSERT_TRUE(session.wait_for_text(U"[114]? ct")) << shown(session.rows());
  EXPECT_TRUE(session.wait_for_format("#{cursor_x},#{cursor_y}", "8,1")) << "the cursor where Del left it";
  session.send("Enter");
  ASSERT_TRUE(session.wait_for_text(U"\"ct\"")) << shown(session.rows());
  EXPECT_TRUE(session.wait_for_format("#{cursor_flag}", "0"));

  // The second input's prompt on the row below, and its cursor shown: the input waits.
  session.send("r");
  ASSERT_TRUE(session.wait_for([](const auto& rows) { return row_starts_with(rows, 3, U"[114]?"); }))
      << shown(session.rows());
  ASSERT_TRUE(session.wait_for_format("#{cursor_flag} #{cursor_y}", "1 3"));
  session.send("F11");
  EXPECT_TRUE(session.wait_for_text(U"*Break*")) << shown(session.rows());
  EXPECT_TRUE(session.wait_for_text(U"the programs have ended: any key leaves")) << shown(session.rows());
}

TEST(TerminalInTmux, ADrawingShowsInBrailleAtItsPixelsAndFollowsAResizeDownToEightyByTwentyFour) {
  TmuxSession session(160, 51, "PQSHOW");
  ASSERT_TRUE(session.wait_for_text(U"Stand-in on the suite's machine")) << shown(session.rows());
  // "g" writes "Mode 1" in mode 1 and sets every second pixel of the bottom line and the top
  // right pixel.
  session.send("g");
  ASSERT_TRUE(session.wait_for([](const auto& rows) { return shows_text_at(rows, 1, 1, "Mode 1"); }))
      << shown(session.rows());
  auto rows = session.rows();
  EXPECT_TRUE(only_dots(rows, 50)) << "the text too is its glyphs' dots: " << shown(rows);
  EXPECT_EQ(cell(rows, 159, 0), U'⠈') << "pixel 319, 0 is the right dot of the top row";
  ASSERT_GT(rows.size(), 50u);
  EXPECT_EQ(rows[49], repeated(160, U'⡀')) << "pixels 0, 2, 4 ... of line 199 are left bottom dots";
  EXPECT_TRUE(row_starts_with(rows, 50, U"exact view")) << shown(rows);

  // In 80 columns a character cell is two terminal cells: the text in fullwidth letters, the
  // pixels dots of 2 x 2. The blank rows 24 (and, in 24 rows, 23) are left out, so row 25 and
  // the status line both show.
  struct Size {
    int rows;
    int row_25;
  };
  for (const Size size : {Size{25, 23}, Size{24, 22}}) {
    session.tmux({"resize-window", "-t", "pq:0", "-x", "80", "-y", std::to_string(size.rows)});
    ASSERT_TRUE(session.wait_for([&](const auto& now) {
      return row_starts_with(now, 0, fullwidth("Mode 1")) && now.size() == static_cast<size_t>(size.rows) &&
             row_starts_with(now, size.row_25 + 1, U"80-column view");
    })) << shown(session.rows());
    rows = session.rows();
    EXPECT_EQ(cell(rows, 79, 0), U'⠈');
    EXPECT_EQ(rows[size.row_25], repeated(80, U'⣀')) << "line 199 in the dots' bottom row: " << shown(rows);
  }
}

struct BrailleCell {
  int column, row;  // terminal cell: 2 x 4 pixels from (2 * column, 4 * row)
  char32_t shown;
};

bool shows_cells(const std::vector<std::u32string>& rows, const std::vector<BrailleCell>& cells) {
  for (const BrailleCell& c : cells) {
    if (cell(rows, c.column, c.row) != c.shown) return false;
  }
  return true;
}

// The poster the editor saves after 6, 6, 6, 2, 2 from its start: block (0, 0) never painted,
// three lines of four, CR LF after each, the end mark and the rest of the record filled.
std::string cat_poster() {
  std::string poster = " ***\r\n   *\r\n   *\r\n";
  return poster + std::string(128 - poster.size(), '\x1a');
}

TEST(TerminalInTmux, TheEditorDrawsBlocksInBrailleAndSavesThePoster) {
  TmuxSession session(160, 51, "PQEDIT", true, Others::suite);
  ASSERT_TRUE(session.wait_for([](const auto& rows) { return shows_text_at(rows, 9, 21, " W = White Blocks"); }))
      << shown(session.rows());
  EXPECT_TRUE(row_starts_with(session.rows(), 50, U"exact view")) << shown(session.rows());
  // Each move paints the block it lands on; a terminal cell holds 2 x 4 blocks as dots.
  struct Step {
    const char* key;
    BrailleCell changed;
  };
  const Step steps[] = {
      {"6", {0, 0, U'⠈'}},  // (1, 0): the right column's top dot
      {"6", {1, 0, U'⠁'}},  // (2, 0): the next cell's left top dot
      {"6", {1, 0, U'⠉'}},  // (3, 0)
      {"2", {1, 0, U'⠙'}},  // (3, 1)
      {"2", {1, 0, U'⠹'}},  // (3, 2)
  };
  for (const Step& step : steps) {
    session.send(step.key);
    ASSERT_TRUE(session.wait_for([&](const auto& rows) { return shows_cells(rows, {step.changed}); }))
        << step.key << "\n" << shown(session.rows());
  }
  EXPECT_EQ(cell(session.rows(), 2, 0), U' ') << "nothing right of the cursor's column";

  session.send("S");
  ASSERT_TRUE(session.wait_for([](const auto& rows) { return shows_text_at(rows, 23, 20, "Filename"); }))
      << shown(session.rows());
  for (const char* key : {"C", "A", "T", ".", "P", "I", "C", "Enter"}) session.send(key);
  ASSERT_TRUE(session.wait_for_file("CAT.PIC", cat_poster())) << shown(session.rows());
  ASSERT_TRUE(session.wait_for([](const auto& rows) { return shows_text_at(rows, 23, 20, "Line = 2"); }))
      << "the number of the last row written: " << shown(session.rows());
  EXPECT_TRUE(shows_cells(session.rows(), {{0, 0, U'⠈'}, {1, 0, U'⠹'}})) << "the picture stays";

  session.send("E");
  EXPECT_TRUE(session.wait_for_text(U"The Pixelquilter Development System.")) << shown(session.rows());
}

TEST(TerminalInTmux, TheDisplayerListsAPosterAndShowsItInBrailleUprightAndTurned) {
  TmuxSession session(160, 51, "PQSHOW", true, Others::suite, {{"CAT.PIC", cat_poster()}});
  ASSERT_TRUE(session.wait_for([](const auto& rows) { return row_starts_with(rows, 6, U"CAT     .PIC"); }))
      << shown(session.rows());
  // Each direction draws the poster one pixel right of and below where the editor had it:
  // upright its k-th character of line r at (k, r), turned at (r, k).
  struct Way {
    const char* key;
    std::vector<BrailleCell> cells;
  };
  const Way ways[] = {
      {"1", {{0, 0, U' '}, {1, 0, U'⠒'}, {2, 0, U'⡆'}, {0, 1, U' '}}},
      {"2", {{0, 0, U'⢠'}, {0, 1, U'⠈'}, {1, 1, U'⠉'}, {1, 0, U' '}}},
  };
  for (const Way& way : ways) {
    ASSERT_TRUE(session.wait_for_text(U"Picture Name :")) << shown(session.rows());
    for (const char* key : {"C", "A", "T", "Enter"}) session.send(key);
    ASSERT_TRUE(session.wait_for_text(U"Pick the direction of print")) << shown(session.rows());
    session.send(way.key);
    ASSERT_TRUE(session.wait_for([&](const auto& rows) {
      return shows_cells(rows, way.cells) && row_starts_with(rows, 50, U"exact view");
    })) << way.key << "\n" << shown(session.rows());
    const auto rows = session.rows();
    for (int row = 0; row < 50; ++row) {
      EXPECT_LE(row < static_cast<int>(rows.size()) ? rows[row].size() : 0u, row < 2 ? 3u : 0u)
          << "nothing drawn beyond the poster, row " << row << "\n" << shown(rows);
    }
    session.send("Space");
  }
  ASSERT_TRUE(session.wait_for_text(U"Picture Name :")) << shown(session.rows());
  for (const char* key : {"E", "X", "I", "T", "Enter"}) session.send(key);
  EXPECT_TRUE(session.wait_for_text(U"The Pixelquilter Development System.")) << shown(session.rows());
}

// The exact view against the machine's own pixels, as the headless monitor dumps them: the
// dump key's PBM of the same moment, dot for dot.
TEST(TerminalInTmux, TheExactViewIsTheDumpsPixelsDotForDot) {
  struct Case {
    const char* name;
    int columns;
    const char* program;
    std::vector<std::pair<std::string, std::string>> drive_files;
    const char32_t* started;  // shown once the program waits for the keys
    std::vector<std::string> keys;
    std::function<bool(const std::vector<std::u32string>&)> drawn;
  };
  const Case cases[] = {
      {"the menu", 320, "PQMENU", {}, U"exact view", {},
       [](const auto& rows) { return shows_text_at(rows, 20, 30, "Enter your selection :"); }},
      {"the editor with text and a drawing", 160, "PQEDIT", {}, U"exact view", {"3", "3", "3", "6", "6", "2", "1", "S"},
       [](const auto& rows) { return shows_text_at(rows, 23, 20, "Filename") && cell(rows, 1, 0) != U' '; }},
      {"a poster turned", 160, "PQSHOW", {{"CAT.PIC", cat_poster()}}, U"Picture Name :", {"C", "A", "T", "Enter", "2"},
       [](const auto& rows) { return shows_cells(rows, {{0, 0, U'⢠'}, {0, 1, U'⠈'}, {1, 1, U'⠉'}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession session(c.columns, 51, std::string("--monitor terminal --dump dumps ") + c.program, true,
                        Others::suite, c.drive_files);
    ASSERT_TRUE(session.wait_for_text(c.started)) << shown(session.rows());
    for (const std::string& key : c.keys) session.send(key);
    ASSERT_TRUE(session.wait_for(c.drawn)) << shown(session.rows());
    session.send("S-F12");
    const fs::path dump = session.folder() / "dumps" / "shot01.pbm";
    Pixels expected;
    ASSERT_TRUE(session.wait_for([&](const auto&) { return !(expected = read_pbm(dump)).empty(); }));
    EXPECT_TRUE(session.wait_for([&](const auto& rows) {
      return pixels_shown(rows, static_cast<int>(expected[0].size())) == expected;
    })) << shown(session.rows());
    EXPECT_TRUE(only_dots(session.rows(), 50));
  }
}

// Shift+F11 goes round the views that fit; the status line names each, where it stands.
TEST(TerminalInTmux, TheViewKeyGoesRoundTheViewsTheTerminalHasRoomFor) {
  TmuxSession session(160, 51, "PQSHOW");
  ASSERT_TRUE(session.wait_for_text(U"Stand-in on the suite's machine")) << shown(session.rows());
  session.send("g");
  ASSERT_TRUE(session.wait_for([](const auto& rows) { return row_starts_with(rows, 50, U"exact view"); }))
      << shown(session.rows());
  struct Step {
    int status_row;
    const char32_t* status;
    std::u32string first_row;
  };
  const Step steps[] = {
      {25, U"80-column view, exact at 160 x 51  Shift+F11: view", fullwidth("Mode 1")},
      {25, U"40-column view, exact at 160 x 51  Shift+F11: view", U"Mode 1"},
      {50, U"exact view  Shift+F11: view", U""},  // and nothing but dots
  };
  for (const Step& step : steps) {
    session.send("S-F11");
    EXPECT_TRUE(session.wait_for([&](const auto& rows) {
      return row_starts_with(rows, step.status_row, step.status) && row_starts_with(rows, 0, step.first_row) &&
             (step.status_row != 50 || (only_dots(rows, 50) && shows_text_at(rows, 1, 1, "Mode 1")));
    })) << shown(session.rows());
  }
}

// A poster of the editor's: blocks as `*`, CR LF after each line, the end mark and the rest of
// the last record filled with it.
std::string poster_file(const std::vector<std::string>& lines) {
  std::string poster;
  for (const std::string& line : lines) poster += line + "\r\n";
  poster += '\x1a';
  while (poster.size() % 128 != 0) poster += '\x1a';
  return poster;
}

// In the 80 x 24 of an SSH session, keys that come faster than the ring of 15 takes them all
// arrive, in order: a paste into the save dialogue and a run of quick presses.
TEST(TerminalInTmux, NoKeyIsLostInEightyByTwentyFour) {
  TmuxSession session(80, 24, "PQEDIT", true, Others::suite);
  ASSERT_TRUE(session.wait_for_text(fullwidth("W = White Blocks"))) << shown(session.rows());
  // 100 steps down to the right, then 100 down to the left (the last one against the bottom
  // edge): a key lost anywhere leaves another V.
  std::vector<std::string> presses = {"send-keys", "-t", "pq:0"};
  for (int i = 0; i < 200; ++i) presses.push_back(i < 100 ? "3" : "1");
  session.tmux(presses);
  std::vector<std::string> lines(200, std::string(101, ' '));
  for (int step = 1; step <= 100; ++step) lines[step][step] = '*';
  for (int step = 1; step <= 100; ++step) lines[std::min(100 + step, 199)][100 - step] = '*';
  // Pastes into the save dialogue: the name's start, pairs of a letter and Backspace (DEL), the
  // name's end and Enter; a letter lost would let a Backspace eat the name, a Backspace lost
  // would leave one. 2000 characters, and 100 KB.
  struct Paste {
    const char* name;
    int pairs;
  };
  for (const Paste& paste : {Paste{"VSHAPES.PIC", 994}, Paste{"WSHAPES.PIC", 51200}}) {
    SCOPED_TRACE(paste.name);
    session.send("S");
    ASSERT_TRUE(session.wait_for_text(fullwidth("Filename"))) << shown(session.rows());
    std::string typed(1, paste.name[0]);
    for (int pair = 0; pair < paste.pairs; ++pair) typed += "x\x7f";
    typed += std::string(paste.name + 1) + "\r";
    session.paste(typed);
    EXPECT_TRUE(session.wait_for_file(paste.name, poster_file(lines))) << shown(session.rows());
    // The save ends with the number of lines written where the dialogue was.
    ASSERT_TRUE(session.wait_for_text(fullwidth("Line = 199"))) << shown(session.rows());
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(session.drive()), fs::directory_iterator{}), 5)
      << "the three programs and the two posters, nothing else saved";
}

// The screen's colours are set: the picture is never the terminal theme's.
TEST(TerminalInTmux, ThePictureIsLightGreyOrWhiteOnBlack) {
  TmuxSession session(80, 26, "PQSHOW");
  ASSERT_TRUE(session.wait_for_text(U"Stand-in on the suite's machine")) << shown(session.rows());
  const std::string text_mode = session.coloured();
  EXPECT_NE(text_mode.find("\x1b[37m\x1b[40mStand-in"), std::string::npos) << text_mode;
  session.send("g");
  ASSERT_TRUE(session.wait_for([](const auto& rows) { return row_starts_with(rows, 0, fullwidth("Mode 1")); }));
  const std::string graphics = session.coloured();
  EXPECT_NE(graphics.find("\x1b[97m\x1b[40m"), std::string::npos) << graphics;
}

TEST(TerminalInTmux, TheBeepRingsTheTerminalsBell) {
  TmuxSession session(80, 26, "PQSHOW");
  ASSERT_TRUE(session.wait_for_text(U"Stand-in on the suite's machine")) << shown(session.rows());
  // tmux notes a bell on a window that is not the current one.
  session.tmux({"new-window", "-t", "pq"});
  EXPECT_EQ(session.format("#{window_bell_flag}"), "0");
  session.send("b");
  ASSERT_TRUE(session.wait_for_text(U"[98]"));
  bool rung = false;
  for (auto until = std::chrono::steady_clock::now() + kPatience; !rung && std::chrono::steady_clock::now() < until;) {
    rung = session.format("#{window_bell_flag}") == "1";
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(rung);
}

// --keys in the terminal plays as a demonstration, then the person's keys are taken; --record
// writes both, with the script's dump and one for the terminal's dump key, Shift+F12.
TEST(TerminalInTmux, ADemonstrationPlaysAndTheSessionIsRecorded) {
  const test::ScratchFolder scripts_folder("pq-tmux-demo");
  const fs::path& scripts = scripts_folder.path();
  std::ofstream(scripts / "demo.txt") << "ab\n<dump demo>\n";
  TmuxSession session(80, 26, "--keys " + (scripts / "demo.txt").string() +
                                  " --dump dumps --record record.txt PQSHOW");
  ASSERT_TRUE(session.wait_for_text(U"[97][98]")) << shown(session.rows());
  ASSERT_TRUE(session.wait_for([&](const auto&) { return fs::exists(session.folder() / "dumps" / "demo.txt"); }));
  session.send("c");
  ASSERT_TRUE(session.wait_for_text(U"[97][98][99]")) << shown(session.rows());
  EXPECT_TRUE(session.wait_for([](const auto& rows) {
    return rows.size() > 25 && rows[25].find(U"demonstration") == std::u32string::npos;
  })) << "the status line no longer says it plays: " << shown(session.rows());
  session.send("S-F12");
  ASSERT_TRUE(session.wait_for([&](const auto&) { return fs::exists(session.folder() / "dumps" / "shot01.txt"); }))
      << "Shift+F12 writes a dump";
  EXPECT_TRUE(session.wait_for_text(U"dump shot01 written into dumps")) << "and says so: " << shown(session.rows());
  // For a few seconds: then the loop wakes by itself to take the notice away.
  EXPECT_TRUE(session.wait_for([](const auto& rows) { return row_starts_with(rows, 25, U"80-column view"); }))
      << shown(session.rows());
  EXPECT_NE(read_host_file(session.folder() / "dumps" / "shot01.txt").find("[97][98][99]"), std::string::npos);
  session.send("F12");
  EXPECT_EQ(session.launcher_status(), 0);
  EXPECT_EQ(read_host_file(session.folder() / "record.txt"), "ab\n<dump demo>\nc\n<dump shot01>\n");
  fs::remove_all(scripts);
}

// The demonstration's second key waits for a program that never polls again ("h"), so it plays
// for as long as the test looks.
TEST(TerminalInTmux, TheStatusLineSaysWhileADemonstrationPlays) {
  char pattern[] = "/tmp/pq-tmux-demo-XXXXXX";
  const fs::path scripts = mkdtemp(pattern);
  std::ofstream(scripts / "demo.txt") << "hx\n";
  TmuxSession session(80, 26, "--monitor terminal --keys " + (scripts / "demo.txt").string() + " PQSHOW");
  ASSERT_TRUE(session.wait_for_text(U"[104]")) << shown(session.rows());
  EXPECT_TRUE(session.wait_for([](const auto& rows) { return row_starts_with(rows, 25, U"demonstration playing  "); }))
      << shown(session.rows());
  session.send("F12");
  EXPECT_EQ(session.launcher_status(), 0);
  fs::remove_all(scripts);
}

struct WayOut {
  const char* name;
  std::function<void(TmuxSession&)> take;
  int status;
};

class TerminalGivenBack : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalGivenBack, WithItsModesAsTheyWere) {
  TmuxSession session(80, 25);
  ASSERT_TRUE(session.wait_for_text(U"Pick the program to run")) << shown(session.rows());
  EXPECT_EQ(session.format("#{alternate_on}"), "1") << "the monitor draws on the alternate screen";
  GetParam().take(session);
  std::optional<int> status = session.launcher_status();
  ASSERT_TRUE(status) << shown(session.rows());
  EXPECT_EQ(*status, GetParam().status);
  EXPECT_FALSE(session.modes_before().empty());
  EXPECT_EQ(session.modes_after(), session.modes_before()) << "stty settings";
  EXPECT_EQ(session.format("#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}"), "0 1 0 0")
      << "off the alternate screen, the cursor shown, keypad and cursor keys in normal mode";
}

void kill_launcher(TmuxSession& session, int signal_number) { kill(session.launcher_pid(), signal_number); }

// The launcher's process that draws: the one the shell started only keeps the terminal, and
// its one child is the launcher at work.
pid_t drawer_of(TmuxSession& session) {
  const pid_t launcher = session.launcher_pid();
  std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) +
                         "/children");
  pid_t drawer = 0;
  children >> drawer;
  return drawer;
}

// A crash of the drawer ends it by the signal; under AddressSanitizer its handler takes a SIGSEGV
// and ends the process with its report and status 1 instead.
int crash_status(int signal_number) {
#if defined(__SANITIZE_ADDRESS__)
  if (signal_number == SIGSEGV) return 1;
#endif
  return 128 + signal_number;
}

// A crash or SIGKILL of the drawer, which cannot give the terminal back itself.
void strike_drawer(TmuxSession& session, int signal_number) {
  const pid_t drawer = drawer_of(session);
  ASSERT_GT(drawer, 0) << "the launcher has no drawing child";
  kill(drawer, signal_number);
}

INSTANTIATE_TEST_SUITE_P(
    TerminalInTmux, TerminalGivenBack,
    ::testing::Values(
        WayOut{"leave_key", [](TmuxSession& s) { s.send("F12"); }, 0},
        WayOut{"programs_end",
               [](TmuxSession& s) {
                 s.send("4");  // the menu's return to DOS
                 ASSERT_TRUE(s.wait_for_text(U"the programs have ended: any key leaves"));
                 s.send("x");
               },
               0},
        WayOut{"sigint", [](TmuxSession& s) { kill_launcher(s, SIGINT); }, 128 + SIGINT},
        WayOut{"sigterm", [](TmuxSession& s) { kill_launcher(s, SIGTERM); }, 128 + SIGTERM},
        WayOut{"sighup", [](TmuxSession& s) { kill_launcher(s, SIGHUP); }, 128 + SIGHUP},
        WayOut{"sigquit", [](TmuxSession& s) { kill_launcher(s, SIGQUIT); }, 128 + SIGQUIT},
        WayOut{"crash_sigsegv", [](TmuxSession& s) { strike_drawer(s, SIGSEGV); }, crash_status(SIGSEGV)},
        WayOut{"abort_sigabrt", [](TmuxSession& s) { strike_drawer(s, SIGABRT); }, 128 + SIGABRT},
        WayOut{"sigkill", [](TmuxSession& s) { strike_drawer(s, SIGKILL); }, 128 + SIGKILL}),
    [](const ::testing::TestParamInfo<WayOut>& way) { return std::string(way.param.name); });

TEST(TerminalInTmux, AFailedStartGivesTheTerminalBackBeforeItSaysWhy) {
  TmuxSession session(200, 25, "", false);
  std::optional<int> status = session.launcher_status();
  ASSERT_TRUE(status) << shown(session.rows());
  // A file that is none of the suite's programs is refused before anything starts.
  EXPECT_EQ(*status, 2);
  EXPECT_EQ(session.modes_after(), session.modes_before()) << "stty settings";
  EXPECT_EQ(session.format("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_TRUE(session.wait_for_text(U"PQMENU.EXE is none of the suite's programs"))
      << shown(session.rows());
}

// --record never takes the place of a file that is there unless asked to, and a record that
// could not be written whole ends the run with a status of its own.
TEST(TerminalInTmux, ARecordReplacesNoFileUnlessAskedAndOneCutShortHasItsOwnStatus) {
  {
    TmuxSession session(80, 25, "--record drive/MINE.TXT", true, Others::stand_in,
                        {{"MINE.TXT", "mine"}});
    std::optional<int> status = session.launcher_status();
    ASSERT_TRUE(status) << shown(session.rows());
    EXPECT_EQ(*status, 2);
    EXPECT_TRUE(session.wait_for_text(U"is there already"))
        << shown(session.rows());
    EXPECT_EQ(read_host_file(session.drive() / "MINE.TXT"), "mine");
  }
  {
    TmuxSession session(80, 25, "--record /dev/full --overwrite-record");
    ASSERT_TRUE(session.wait_for_text(U"Pick the program to run")) << shown(session.rows());
    session.send("4");
    ASSERT_TRUE(session.wait_for_text(U"the programs have ended: any key leaves"))
        << shown(session.rows());
    session.send("x");
    std::optional<int> status = session.launcher_status();
    ASSERT_TRUE(status) << shown(session.rows());
    EXPECT_EQ(*status, 4);
    EXPECT_TRUE(session.wait_for_text(U"the record /dev/full is incomplete")) << shown(session.rows());
  }
}

TEST(TerminalLauncher, WithoutADisplayOrATerminalSaysHowToRunHeadless) {
  struct Case {
    std::vector<std::string> options;
    const char* said;
  };
  const Case cases[] = {
      {{}, "--monitor headless --keys FILE"},
      {{"--monitor", "terminal"}, "no terminal"},
  };
  const test::ScratchFolder drive_folder("pq-no-terminal");
  const fs::path& drive = drive_folder.path();
  fs::create_symlink(kMenu, drive / "PQMENU.EXE");
  for (const Case& c : cases) {
    ProcessSpec spec;
    spec.arguments = {kLauncher.string(), "--dir", drive.string()};
    spec.arguments.insert(spec.arguments.end(), c.options.begin(), c.options.end());
    spec.folder = drive;
    spec.environment = test::environment_without_display();
    ProcessResult result = test::run_process(spec);
    EXPECT_EQ(result.status, 2) << c.said;
    EXPECT_NE(result.errors.find(c.said), std::string::npos) << result.errors;
  }
  fs::remove_all(drive);
}

// A terminal that cannot place its cursor is refused before anything is drawn: one line that
// says why, and the status of a start that cannot be made.
TEST(TerminalLauncher, ATerminalWithoutCursorAddressingIsRefusedWithOneLine) {
  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "script(1) (util-linux) gives the launcher a terminal";
  char pattern[] = "/tmp/pq-dumb-terminal-XXXXXX";
  const fs::path drive = mkdtemp(pattern);
  fs::create_symlink(kMenu, drive / "PQMENU.EXE");
  ProcessSpec spec;
  spec.arguments = {"/usr/bin/script", "-qec",
                    kLauncher.string() + " --monitor terminal --dir " + drive.string(), "/dev/null"};
  spec.folder = drive;
  spec.environment = test::environment_without_display();
  spec.environment.push_back("TERM=dumb");
  ProcessResult result = test::run_process(spec);
  EXPECT_EQ(result.status, 2) << result.output << result.errors;
  const std::string said = result.output + result.errors;
  EXPECT_NE(said.find("TERM=dumb cannot place its cursor"), std::string::npos) << said;
  EXPECT_EQ(said.find('\x1b'), std::string::npos) << "nothing was drawn: " << said;
  fs::remove_all(drive);
}

}  // namespace
}  // namespace pq
