/*
 * Turns the launcher's argument list into a `LauncherOptions` or the first usage error met, and
 * holds the help text. `OptionReader::read` walks the arguments once: `option` splits off or
 * fetches a value, then `flag`, `valued` or `drive` stores the result or sets `error_`, which
 * stops the walk. Rules that join two options are checked after the walk, so options may come in
 * any order. The parsers of single values give nothing for bad text, and their caller turns that
 * into a message.
 */
#include "launcher/launcher_options.h"

#include <cmath>
#include <cstdlib>

#include "monitor/terminal/terminal_status.h"
#include "monitor/web/web_access.h"
#include "monitor/window/break_chord.h"

namespace pq {
namespace {

// One day, the 86400 seconds that the --timeout message names; change both together.
constexpr double kLongestTimeoutSeconds = 24.0 * 3600;

// Seconds written as digits with at most one decimal point: "30", "0.5", "2.".
bool is_decimal(const std::string& text) {
  // Signs, blanks, exponents and words such as "inf", which strtod would accept, are turned away
  // here. "." fails for want of a digit, "1.2.3" for its second point.
  int digits = 0;
  int points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return false;
    }
  }
  return digits > 0 && points <= 1;
}

// "0.5" gives 500 ms and "2." gives 2000 ms; "0" and "86401" give nothing.
std::optional<std::chrono::milliseconds> timeout_of(const std::string& text) {
  if (!is_decimal(text)) return std::nullopt;
  double seconds = std::strtod(text.c_str(), nullptr);
  if (seconds <= 0 || seconds > kLongestTimeoutSeconds) return std::nullopt;
  // Up to the next whole millisecond, without libm's ceil: the command needs no library but
  // the C library (seconds is positive and at most a day, so the truncation is exact).
  const double milliseconds = seconds * 1000;
  // Rounding up keeps a tiny timeout from becoming 0: "0.0001" is 0.1 ms, truncates to 0 and ends
  // as 1 ms.
  long long whole = static_cast<long long>(milliseconds);
  if (static_cast<double>(whole) < milliseconds) ++whole;
  return std::chrono::milliseconds(whole);
}

// "D=/home/me/posters": a drive letter A to Y other than C, "=", a folder.
std::optional<std::pair<char, std::string>> drive_mount_of(const std::string& text) {
  // Three characters is the shortest form ("D=x"), so an empty folder is refused here; the size
  // test also keeps text[1] in range.
  if (text.size() < 3 || text[1] != '=') return std::nullopt;
  char letter = text[0];
  // With one case for the letter, "d=/a" and "D=/b" name the same drive, and `drive` can tell that
  // the second is a repeat.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Y' || letter == 'C') return std::nullopt;
  // The rest is taken whole, so a folder may hold an equals sign: "D=/a=b" gives "/a=b".
  return std::pair<char, std::string>{letter, text.substr(2)};
}

// Reads one argument list, once. The loop in `read` and `next_value` share the cursor `index_`, so
// a value that was taken is not read again as an option or a program. The arguments are held by
// reference and must outlive the reader.
class OptionReader {
 public:
  explicit OptionReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  std::variant<LauncherOptions, UsageError> read() {
    bool options_ended = false;
    bool have_program = false;
    for (index_ = 0; index_ < arguments_.size() && !error_; ++index_) {
      const std::string& argument = arguments_[index_];
      // Just the first "--" is swallowed. After it a name may start with a dash, and a second "--"
      // would be taken as PROGRAM.
      if (!options_ended && argument == "--") {
        options_ended = true;
      } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
        option(argument);
      } else if (have_program) {
        error_ = UsageError{"only one PROGRAM can be given; \"" + argument + "\" is one too many"};
      } else {
        // A lone "-" and an empty argument land here too. `have_program` records that one was
        // given, since the text itself may be empty.
        options_.program = argument;
        have_program = true;
      }
    }
    if (error_) return *error_;
    // True only when a monitor other than headless was named. Without --monitor the kind is not
    // settled yet, so --timeout passes here unless --record is given with it.
    const bool watched = options_.monitor && *options_.monitor != MonitorKind::headless;
    if (options_.timeout && (watched || options_.record)) {
      return UsageError{"--timeout is for the headless monitor only"};
    }
    if (options_.overwrite_record && !options_.record) {
      return UsageError{"--overwrite-record goes with --record FILE"};
    }
    // An empty optional equals no kind, so --record without --monitor passes this test.
    if (options_.record && options_.monitor == MonitorKind::headless) {
      return UsageError{"--record is for the window, the terminal and the web monitor: the headless monitor types only its script"};
    }
    // Here the empty optional counts as unequal, so --listen needs --monitor web spelled out.
    if (options_.listen && options_.monitor != MonitorKind::web) {
      return UsageError{"--listen is for the web monitor only: pixelquilter --monitor web --listen ADDRESS:PORT"};
    }
    return options_;
  }

 private:
  // Sorts one dashed argument by its name. "--dir=/a=b" splits at the first equals sign into
  // "--dir" and "/a=b"; a single-dash argument is not split, so "-h=1" ends as an unknown option.
  void option(const std::string& argument) {
    std::string name = argument;
    std::optional<std::string> inline_value;
    if (size_t equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
      name = argument.substr(0, equals);
      inline_value = argument.substr(equals + 1);
    }
    if (name == "--help" || name == "-h") return flag(name, inline_value, options_.help);
    if (name == "--version") return flag(name, inline_value, options_.version);
    if (name == "--overwrite-record") return flag(name, inline_value, options_.overwrite_record);
    // May be given several times, one letter each; the options with a value below keep the last
    // one given.
    if (name == "--drive") {
      std::optional<std::string> value = inline_value ? inline_value : next_value(name);
      if (value) drive(*value);
      return;
    }
    if (name == "--dir" || name == "--monitor" || name == "--keys" || name == "--dump" ||
        name == "--timeout" || name == "--printer" || name == "--printer-fault" ||
        name == "--record" || name == "--listen") {
      // An inline value counts even when it is empty: "--dir=" is refused in `valued` and does not
      // swallow the next argument.
      std::optional<std::string> value = inline_value ? inline_value : next_value(name);
      if (value) valued(name, *value);
      return;
    }
    error_ = UsageError{"unknown option " + name};
  }

  // Any equals sign sets the optional, so "--help=" is refused as well as "--help=yes".
  void flag(const std::string& name, const std::optional<std::string>& value, bool& target) {
    if (value) {
      error_ = UsageError{name + " takes no value"};
      return;
    }
    target = true;
  }

  // Moves `index_` onto the value, and the loop in `read` goes on after it. The argument is taken
  // whatever it looks like: "--keys -" gives "-", and "--dir --help" gives a folder named
  // "--help". At the end of the list `error_` is set, so callers need no message of their own.
  std::optional<std::string> next_value(const std::string& name) {
    if (index_ + 1 >= arguments_.size()) {
      error_ = UsageError{name + " needs a value"};
      return std::nullopt;
    }
    return arguments_[++index_];
  }

  // Empty text is refused first, so the parsers below are not asked about it. The names must match
  // the list in `option`: one listed there but not handled here would be dropped without an error.
  void valued(const std::string& name, const std::string& value) {
    if (value.empty()) {
      error_ = UsageError{name + " needs a value"};
    } else if (name == "--dir") {
      options_.dir = value;
    } else if (name == "--keys") {
      options_.keys = value;
    } else if (name == "--dump") {
      options_.dump = value;
    } else if (name == "--record") {
      options_.record = value;
    } else if (name == "--listen") {
      std::string why;
      // The parsed address is used as a check and the text itself is kept; `why` becomes the
      // message on failure.
      if (listen_address_of(value, &why)) {
        options_.listen = value;
      } else {
        error_ = UsageError{why};
      }
    } else if (name == "--monitor") {
      // Stored before it is checked. Bad text leaves the option empty, but `error_` then keeps
      // `read` from giving the options out.
      options_.monitor = monitor_kind_named(value);
      if (!options_.monitor) {
        error_ = UsageError{"--monitor is window, terminal, web or headless, not \"" + value + "\""};
      }
    } else if (name == "--printer") {
      options_.printer = printer_choice_named(value);
      if (!options_.printer) {
        error_ = UsageError{"--printer is lp, lp:QUEUE, lp-raw, lp-raw:QUEUE, pdf:FOLDER, file:PATH or none, not \"" + value + "\""};
      }
    } else if (name == "--printer-fault") {
      options_.printer_fault = printer_fault_named(value);
      if (!options_.printer_fault) {
        error_ = UsageError{"--printer-fault is timeout@N, fault@N or paper@N, not \"" + value + "\""};
      }
    } else if (name == "--timeout") {
      options_.timeout = timeout_of(value);
      if (!options_.timeout) {
        error_ = UsageError{"--timeout needs a number of seconds above 0 and at most 86400, not \"" + value + "\""};
      }
    }
  }

  void drive(const std::string& value) {
    std::optional<std::pair<char, std::string>> mount = drive_mount_of(value);
    if (!mount) {
      error_ = UsageError{"--drive needs LETTER=DIR with a letter from A to Y other than C (C: is the drive folder), not \"" + value + "\""};
    } else if (!options_.drives.emplace(*mount).second) {
      // emplace leaves the first folder in place and reports false for a letter already there, so
      // a repeat is an error and not a silent replacement.
      error_ = UsageError{std::string("--drive ") + mount->first + ": is given twice"};
    }
  }

  const std::vector<std::string>& arguments_;
  size_t index_ = 0;
  LauncherOptions options_;
  std::optional<UsageError> error_;
};

}  // namespace

// A new reader for each call, so nothing carries over from one command line to the next.
std::variant<LauncherOptions, UsageError> parse_launcher_options(
    const std::vector<std::string>& arguments) {
  return OptionReader(arguments).read();
}

// Names match exactly, in lower case: "Web" gives nothing. A kind added here also belongs in
// `name_of` and in the --monitor message.
std::optional<MonitorKind> monitor_kind_named(const std::string& name) {
  if (name == "window") return MonitorKind::window;
  if (name == "terminal") return MonitorKind::terminal;
  if (name == "headless") return MonitorKind::headless;
  if (name == "web") return MonitorKind::web;
  return std::nullopt;
}

// The inverse of `monitor_kind_named`. With no default case a compiler can warn about a kind left
// out; "?" answers a value outside the enumeration.
const char* name_of(MonitorKind kind) {
  switch (kind) {
    case MonitorKind::window: return "window";
    case MonitorKind::terminal: return "terminal";
    case MonitorKind::headless: return "headless";
    case MonitorKind::web: return "web";
  }
  return "?";
}

// Builds the text and leaves the printing to the caller. The raw strings keep line breaks and
// indents as typed, and are interrupted where the drive folder and the key names are put in.
// Option names, defaults and exit statuses are written out by hand, so a change to any of them
// must be made here too.
std::string launcher_help(const std::string& default_drive_folder) {
  return R"(Usage: pixelquilter [OPTIONS] [PROGRAM]

Starts the Pixelquilter suite on its virtual PC: PROGRAM (a DOS name, by default PQMENU.EXE)
is looked for in the drive folder and run; the programs start one another from there.

Options:
  --dir DIR         the folder that is the current directory of the virtual disk; the
                    programs see only this folder. A folder that holds none of the three
                    programs (a plain folder of posters) has them linked in, as the launcher
                    says; one that holds any is used as it is, and only the suite's own
                    programs (links to them or copies) ever run from it. Without --dir
                    the launcher uses its own drive folder for your posters,
                    $XDG_DATA_HOME/pixelquilter/drive or else
                    ~/.local/share/pixelquilter/drive, here
                      )" + default_drive_folder + R"(
                    which it creates and links the suite's three programs into; it is
                    given the sample posters once, never over a file of yours.
  --drive L=DIR     mounts DIR as drive L: of the virtual disk (a letter from A to Y other
                    than C, which is the drive folder); may be given for several letters.
                    The programs reach a file there as L:NAME.EXT; a letter with no drive
                    is "Disk not Ready".
  --monitor KIND    how the machine is shown: window, terminal, web or headless. By default
                    a window where a display can be opened, else the terminal when standard
                    output is one; the web monitor and the headless monitor only when asked
                    for. web serves the suite to a browser: the launcher prints the address
                    to open, with a secret token in it.
  --listen ADDRESS:PORT
                    web: where the page is served, 127.0.0.1 and a free port by default. An
                    address other machines reach (0.0.0.0:PORT) is allowed, with a warning:
                    nothing on the way is encrypted.
  --keys FILE       the key script to type (- for standard input). Headless it is typed as
                    fast as the programs take it; in the window and the terminal it plays
                    as a demonstration, one key at a time, and your own keys are taken once
                    it has played out. Without --monitor or --record it chooses headless.
  --dump DIR        the folder that screen dumps are written to: the script's <dump NAME>,
                    and in the window and the terminal also every screenshot or dump key
  --timeout SECONDS headless: the longest run, 30 by default; then the programs and what
                    they started are ended (SIGKILL a second after SIGTERM) with exit
                    status 124
  --record FILE     window, terminal and web: writes every key typed into FILE as a key script,
                    as it is typed, with <dump NAME> wherever a screenshot (F12 in the
                    window, PQSHOT01 ...) or a dump ()" + std::string(kTerminalDumpKey) + R"( in the terminal, shot01 ...)
                    was taken; pixelquilter --keys FILE --dump DIR plays it again headless.
                    A FILE that is there already is refused, unless --overwrite-record;
                    a record that could not be written whole ends with exit status 4
  --overwrite-record
                    with --record: the record replaces a FILE that is there
  --printer WHERE   what LPT1 is; each print run (a poster printed from the menu) is one
                    job or file:
                    lp        the default CUPS queue, as text: CUPS lays it out for what
                              the printer takes (PDF, raster, PostScript); the one to use
                              for any printer of today
                    lp:QUEUE  that queue, the same way
                    lp-raw, lp-raw:QUEUE
                              the run's bytes as they are, code page 437 and CR LF, for
                              a line printer or one that really takes plain text
                    pdf:FOLDER
                              a PDF of each run in FOLDER, named after the poster
                              (CAT.pdf, CAT-2.pdf, ...): a dot-matrix listing of 80
                              columns and 66 lines a page on US Letter
                    file:PATH appends the run's bytes to PATH
                    none      no printer port: printing is "Device Unavailable"
                    By default the system's default queue as lp, asked for when
                    something is first printed, else a PDF of each run in the folder
                    "printouts" beside the drive folder. A queue, a folder or a file
                    given here that cannot be used ends the launcher at start; a print
                    server that does not answer within 2 seconds is named, and what is
                    printed waits for it. Runs wait in ~/.local/state/pixelquilter/spool
                    until they are passed on; runs a killed launcher left there are
                    printed at the next start. The window's title and the terminal's
                    status line say what became of each run; at the end the launcher
                    says where what was printed went.
  --printer-fault KIND@N
                    the printer takes N characters over the whole run, then answers every
                    further one with KIND: timeout, fault or paper (out of paper)
  --help            show this text
  --version         show the version

In the window: the keys are the PC's. Ctrl+Break is Ctrl with Pause/Break; on a keyboard
without that key, )" + std::string(kSecondBreakChord) + R"( or Ctrl+Scroll Lock. F11 switches full screen on and off;
F12 saves a screenshot of the screen (PQSHOT01.PNG, ...) in the drive folder. The programs never
see F11 and F12. Closing the window ends the programs.

In the terminal: the exact view shows every pixel as a braille dot, text too, where the
terminal is large enough (160 x 51 for the 320-pixel and the 40-column screens, 320 x 51 for
the 640-pixel ones); 80 x 24 and 80 x 25 show the 25 rows as text with the pixels as braille
dots of several pixels (in 24 rows blank rows are left out). The status line names the view;
)" + std::string(kTerminalViewKey) + R"( switches between the views the terminal's size allows. Alt with a key is
Escape and the key at once, as terminals send it. )" + std::string(kTerminalBreakKey) + R"( is Ctrl+Break, )" +
         std::string(kTerminalLeaveKey) + R"( ends the programs and leaves,
)" + std::string(kTerminalDumpKey) + R"( marks a dump. The beep is the terminal's bell.

In the browser (--monitor web): the keys are the window's; Ctrl+Break is Ctrl+Pause or the
page's button, F11 full screen, F12 or the button a screenshot, saved in the drive folder and
downloaded. Several tabs may watch; the newest has the keyboard until another takes it with
its button. The launcher serves until the programs end or it is stopped (Ctrl+C), which ends
the programs. Over SSH: ssh -L 8080:127.0.0.1:PORT HOST, then open the printed address with
8080 for PORT.

Exit status: 0 when the key script was played out or the programs ended with 0; the programs'
own status when they ended otherwise; 124 on the timeout; 3 when a screen dump could not be
written, however the run ended; 128 and the signal's number when SIGINT, SIGTERM or SIGHUP
ended the launcher (what was printed is passed on first); 2 for a wrong command line, a key
script error or one longer than 1 MiB, a folder, file or print queue that cannot be used, a
monitor that cannot work here, or when nothing can show the suite.
)";
}

}  // namespace pq
