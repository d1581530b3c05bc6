/*
 * Feeds argument lists to the command-line parser and checks what comes back, which is a variant
 * of either LauncherOptions or UsageError. Tests of accepted input mostly go through options_of,
 * which unwraps the options and reports an unexpected error; the parameterised BadOptions suite
 * takes the other side and looks for a telling piece of the message. One test hands the parsed
 * options on to choose_monitor, because options such as --keys and --record also sway which
 * monitor is picked.
 */
#include "launcher/launcher_options.h"
#include "launcher/monitor_choice.h"

#include <gtest/gtest.h>

#include <map>

#include <ostream>

namespace pq {
namespace {

using namespace std::chrono_literals;
using Arguments = std::vector<std::string>;

// ASSERT macros cannot be used in a function that returns a value, so an error is recorded with
// ADD_FAILURE and default options are returned. The calling test fails but carries on, where a
// bare std::get would throw.
LauncherOptions options_of(const Arguments& arguments) {
  auto parsed = parse_launcher_options(arguments);
  if (auto* error = std::get_if<UsageError>(&parsed)) {
    ADD_FAILURE() << "unexpected usage error: " << error->message;
    return {};
  }
  return std::get<LauncherOptions>(parsed);
}

// Options left out stay unset instead of being filled with a default, so later code can tell "not
// given" from a chosen value. Only the program has a default of its own.
TEST(LauncherOptions, DefaultsToTheMenuWithNothingChosen) {
  LauncherOptions options = options_of({});
  EXPECT_EQ(options.program, "PQMENU.EXE");
  EXPECT_FALSE(options.dir);
  EXPECT_FALSE(options.monitor);
  EXPECT_FALSE(options.has_headless_options());
  EXPECT_FALSE(options.help || options.version);
}

TEST(LauncherOptions, ReadsEveryOptionInBothSpellings) {
  // The same settings three times: values as separate arguments, values joined with "=", and a
  // mixture with the program first. The last shows that options are still read after the program's
  // name.
  for (const Arguments& arguments :
       {Arguments{"--dir", "d", "--monitor", "headless", "--keys", "k.txt", "--dump", "out",
                  "--timeout", "2.5", "pqshow"},
        Arguments{"--dir=d", "--monitor=headless", "--keys=k.txt", "--dump=out",
                  "--timeout=2.5", "pqshow"},
        Arguments{"pqshow", "--timeout=2.5", "--dump", "out", "--keys=k.txt", "--dir", "d",
                  "--monitor", "headless"}}) {
    LauncherOptions options = options_of(arguments);
    EXPECT_EQ(options.program, "pqshow");
    EXPECT_EQ(options.dir, "d");
    EXPECT_EQ(options.monitor, MonitorKind::headless);
    EXPECT_EQ(options.keys, "k.txt");
    EXPECT_EQ(options.dump, "out");
    // Seconds with a fraction are kept as milliseconds: 2.5 becomes 2500.
    EXPECT_EQ(options.timeout, 2500ms);
  }
}

TEST(LauncherOptions, AScriptAndDumpsGoWithEveryMonitorAndARecordWithAPersonsOnly) {
  struct Case {
    Arguments arguments;
    MonitorKind chosen;  // on a desktop
  };
  // The rows pin an order of precedence. A given --monitor beats everything; without it --record
  // leads to the desktop's window, even beside --keys and --dump; those two without --record lead
  // to headless.
  const Case cases[] = {
      {{"--keys", "k.txt"}, MonitorKind::headless},
      {{"--dump", "out"}, MonitorKind::headless},
      {{"--monitor", "window", "--keys", "k.txt", "--dump", "out"}, MonitorKind::window},
      {{"--monitor", "terminal", "--keys=k.txt"}, MonitorKind::terminal},
      {{"--record", "r.txt"}, MonitorKind::window},
      {{"--record", "r.txt", "--keys", "k.txt", "--dump", "out"}, MonitorKind::window},
      {{"--monitor", "terminal", "--record=r.txt"}, MonitorKind::terminal},
      {{"--monitor", "web", "--record", "r.txt", "--keys", "k.txt"}, MonitorKind::web},
      {{"--monitor=web", "--listen=0.0.0.0:8080"}, MonitorKind::web},
  };
  for (const Case& c : cases) {
    // The host offers both a display and a terminal, so a headless result comes from the options
    // and not from a lack of anything to show on.
    EXPECT_EQ(choose_monitor(options_of(c.arguments), HostDisplay{true, true}), c.chosen)
        << testing::PrintToString(c.arguments);
  }
  EXPECT_EQ(options_of({"--record", "r.txt"}).record, "r.txt");
  EXPECT_TRUE(options_of({"--record", "r.txt", "--overwrite-record"}).overwrite_record);
  EXPECT_FALSE(options_of({"--record", "r.txt"}).overwrite_record);
}

TEST(LauncherOptions, ReadsTheSmallerThings) {
  EXPECT_EQ(options_of({"--keys", "-"}).keys, "-") << "standard input";
  // After "--" an argument is a program even when it starts with dashes; without it "--odd" would
  // be taken for an option.
  EXPECT_EQ(options_of({"--", "--odd"}).program, "--odd");
  EXPECT_TRUE(options_of({"--help"}).help);
  EXPECT_TRUE(options_of({"-h"}).help);
  EXPECT_TRUE(options_of({"--version"}).version);
  EXPECT_EQ(options_of({"--monitor", "window"}).monitor, MonitorKind::window);
  EXPECT_EQ(options_of({"--monitor", "terminal"}).monitor, MonitorKind::terminal);
  EXPECT_EQ(options_of({"--monitor", "web"}).monitor, MonitorKind::web);
  // The brackets keep the colons of an IPv6 address apart from the one before the port. Port 0 is
  // accepted, which asks the system for a free port.
  EXPECT_EQ(options_of({"--monitor", "web", "--listen", "[::1]:0"}).listen, "[::1]:0");
  EXPECT_FALSE(options_of({"--monitor", "web"}).listen) << "127.0.0.1 and a free port";
  EXPECT_EQ(options_of({"--timeout", "30"}).timeout, 30s);
  // 0.0001 seconds is a tenth of a millisecond and would truncate to 0, a value the parser refuses
  // when it is typed as such. The smallest result is therefore 1 ms.
  EXPECT_EQ(options_of({"--timeout", "0.0001"}).timeout, 1ms) << "never rounded down to none";
}

TEST(LauncherOptions, HelpNamesTheTerminalsOwnKeys) {
  // Only these two phrases are looked for, so the text around them may change, but a line break
  // inside one would fail the test.
  const std::string help = launcher_help("/drive");
  EXPECT_NE(help.find("F11 is Ctrl+Break"), std::string::npos) << help;
  EXPECT_NE(help.find("F12 ends the programs and leaves"), std::string::npos) << help;
}

TEST(LauncherOptions, ReadsWhatLpt1Is) {
  using Kind = PrinterChoice::Kind;
  // `path` is filled for files and PDFs, `queue` for the two queue kinds, and the field that does
  // not apply stays empty. A bare "lp" or "lp-raw" leaves the queue empty too, meaning none was
  // named.
  struct Case {
    const char* value;
    Kind kind;
    const char* path;
    const char* queue;
  };
  // Only the first colon separates the kind from its value, so "file:/tmp/a:b" keeps "/tmp/a:b"
  // whole.
  for (const Case& c : {Case{"file:out.txt", Kind::file, "out.txt", ""},
                        Case{"file:/tmp/a:b", Kind::file, "/tmp/a:b", ""},
                        Case{"lp", Kind::queue, "", ""},
                        Case{"lp:Office-2", Kind::queue, "", "Office-2"},
                        Case{"lp-raw", Kind::raw_queue, "", ""},
                        Case{"lp-raw:Line-1", Kind::raw_queue, "", "Line-1"},
                        Case{"pdf:printouts", Kind::pdf, "printouts", ""},
                        Case{"pdf:/tmp/a:b", Kind::pdf, "/tmp/a:b", ""},
                        Case{"none", Kind::none, "", ""}}) {
    std::optional<PrinterChoice> printer = options_of({"--printer", c.value}).printer;
    ASSERT_TRUE(printer) << c.value;
    EXPECT_EQ(printer->kind, c.kind) << c.value;
    EXPECT_EQ(printer->path, c.path) << c.value;
    EXPECT_EQ(printer->queue, c.queue) << c.value;
  }
  EXPECT_FALSE(options_of({}).printer) << "the launcher chooses";
}

TEST(LauncherOptions, ReadsThePrinterFault) {
  struct Case {
    const char* value;
    PrinterFault fault;
    uint32_t after;
  };
  // The count covers the full range of uint32_t: 0 is valid, and 4294967295 is the largest. One
  // more, 4294967296, is among the bad cases below and must be refused, not wrapped round to 0.
  for (const Case& c : {Case{"timeout@0", PrinterFault::timeout, 0},
                        Case{"fault@12", PrinterFault::fault, 12},
                        Case{"paper@4294967295", PrinterFault::paper, 4294967295u}}) {
    std::optional<PrinterFaultChoice> fault = options_of({"--printer-fault", c.value}).printer_fault;
    ASSERT_TRUE(fault) << c.value;
    EXPECT_EQ(fault->fault, c.fault) << c.value;
    EXPECT_EQ(fault->after, c.after) << c.value;
  }
}

TEST(LauncherOptions, MountsDrivesByLetter) {
  // The first "=" after the letter ends it and the rest is the folder, so "A=x=y" mounts "x=y". In
  // "--drive=Y=rel/dir" the first "=" belongs to the option and the second to the letter.
  auto parsed = parse_launcher_options({"--drive", "d=/posters", "--drive=Y=rel/dir", "--drive", "A=x=y"});
  ASSERT_TRUE(std::holds_alternative<LauncherOptions>(parsed));
  // Letters are stored in upper case, so "d" is found under 'D'. The map sorts by letter, so the
  // order on the command line does not matter.
  const std::map<char, std::string> expected{{'A', "x=y"}, {'D', "/posters"}, {'Y', "rel/dir"}};
  EXPECT_EQ(std::get<LauncherOptions>(parsed).drives, expected);
}

// `message_part` is matched anywhere in the message. It should be specific enough to show that the
// intended check refused the arguments, and not an earlier one.
struct BadCase {
  Arguments arguments;
  const char* message_part;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const BadCase& c, std::ostream* out) {
  for (const std::string& argument : c.arguments) *out << argument << ' ';
}

class BadOptions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, AreAUsageError) {
  auto parsed = parse_launcher_options(GetParam().arguments);
  // This has to be an ASSERT: the std::get below would throw if the arguments had been accepted.
  ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
  EXPECT_NE(std::get<UsageError>(parsed).message.find(GetParam().message_part), std::string::npos)
      << std::get<UsageError>(parsed).message;
}

// No name generator is given, so the cases are numbered by position and inserting one renumbers
// those after it. Many sit just past a limit or are forms that a lenient number reader would take:
// "1e3" and "inf" as a timeout, "3x" as a fault count, 99999 as a port. "D=/a" with "d=/b" clashes
// only because letters are folded to upper case first. C and Z are both refused as drives, but C
// gets a message of its own.
INSTANTIATE_TEST_SUITE_P(
    LauncherOptions, BadOptions,
    ::testing::Values(BadCase{{"--frobnicate"}, "unknown option --frobnicate"},
                      BadCase{{"-x"}, "unknown option -x"},
                      BadCase{{"--dir"}, "--dir needs a value"},
                      BadCase{{"--dir="}, "--dir needs a value"},
                      BadCase{{"--monitor", "sdl"}, "window, terminal, web or headless"},
                      BadCase{{"--listen", "127.0.0.1:8080"}, "--listen is for the web monitor only"},
                      BadCase{{"--monitor", "window", "--listen", "127.0.0.1:8080"}, "--listen is for the web monitor only"},
                      BadCase{{"--monitor", "web", "--listen", "localhost:8080"}, "numeric IP address"},
                      BadCase{{"--monitor", "web", "--listen", "127.0.0.1"}, "ADDRESS:PORT"},
                      BadCase{{"--monitor", "web", "--listen", "127.0.0.1:99999"}, "port from 0 to 65535"},
                      BadCase{{"--monitor", "web", "--listen"}, "--listen needs a value"},
                      BadCase{{"--monitor", "web", "--timeout", "5"}, "headless monitor only"},
                      BadCase{{"--timeout", "0"}, "--timeout"},
                      BadCase{{"--timeout", "-1"}, "--timeout"},
                      BadCase{{"--timeout", "1e3"}, "--timeout"},
                      BadCase{{"--timeout", "inf"}, "--timeout"},
                      BadCase{{"--timeout", "1.2.3"}, "--timeout"},
                      BadCase{{"--timeout", "100000"}, "--timeout"},
                      BadCase{{"--help=yes"}, "takes no value"},
                      BadCase{{"--drive"}, "--drive needs a value"},
                      BadCase{{"--drive", "C=/x"}, "other than C"},
                      BadCase{{"--drive", "Z=/x"}, "LETTER=DIR"},
                      BadCase{{"--drive", "D="}, "LETTER=DIR"},
                      BadCase{{"--drive", "D:/x"}, "LETTER=DIR"},
                      BadCase{{"--drive", "DE=/x"}, "LETTER=DIR"},
                      BadCase{{"--drive", "D=/a", "--drive", "d=/b"}, "D: is given twice"},
                      BadCase{{"PQMENU", "PQSHOW"}, "only one PROGRAM"},
                      BadCase{{"--monitor", "window", "--timeout", "5"}, "headless monitor only"},
                      BadCase{{"--timeout", "5", "--monitor=terminal"}, "headless monitor only"},
                      BadCase{{"--record", "r.txt", "--timeout", "5"}, "headless monitor only"},
                      BadCase{{"--monitor", "headless", "--record", "r.txt"}, "--record is for the window, the terminal and the web monitor"},
                      BadCase{{"--record"}, "--record needs a value"},
                      BadCase{{"--overwrite-record"}, "--overwrite-record goes with --record FILE"},
                      BadCase{{"--record", "r.txt", "--overwrite-record=yes"}, "takes no value"},
                      BadCase{{"--printer", "file:"}, "lp, lp:QUEUE, lp-raw, lp-raw:QUEUE, pdf:FOLDER, file:PATH or none"},
                      BadCase{{"--printer", "pdf:"}, "--printer"},
                      BadCase{{"--printer", "lp-raw:"}, "--printer"},
                      BadCase{{"--printer", "lp-raw:a b"}, "--printer"},
                      BadCase{{"--printer", "lp:"}, "--printer"},
                      BadCase{{"--printer", "lp:a b"}, "--printer"},
                      BadCase{{"--printer", "lp:a/b"}, "--printer"},
                      BadCase{{"--printer", "lp:#1"}, "--printer"},
                      BadCase{{"--printer", "LPT1"}, "--printer"},
                      BadCase{{"--printer"}, "--printer needs a value"},
                      BadCase{{"--printer-fault", "paper"}, "timeout@N, fault@N or paper@N"},
                      BadCase{{"--printer-fault", "jam@3"}, "--printer-fault"},
                      BadCase{{"--printer-fault", "fault@"}, "--printer-fault"},
                      BadCase{{"--printer-fault", "fault@-1"}, "--printer-fault"},
                      BadCase{{"--printer-fault", "fault@3x"}, "--printer-fault"},
                      BadCase{{"--printer-fault", "fault@4294967296"}, "--printer-fault"}));

}  // namespace
}  // namespace pq
