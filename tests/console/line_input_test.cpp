// Line input: the keys and what each leaves in the line and on the screen, the 255-character
// limit, the wrap and the scroll with the remembered start, the cursor while a key is awaited,
// and the break.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/control_flow.h"
#include "machine/keyboard_buffer.h"
#include "machine/speaker.h"
#include "monitor/pc_keyboard.h"
#include "tests/support/key_script.h"
#include "tests/support/program_fixture.h"

namespace pq::test {
namespace {

// Keys in the order typed: characters as the keys that type them, and keys of their own.
struct Keys {
  Keys(const std::string& typed) {  // NOLINT(google-explicit-constructor)
    for (char c : typed) strokes.push_back(key(c));
  }
  // A string literal would need two user-defined conversions to become Keys by way of std::string,
  // and C++ allows one. This constructor lets a literal stand directly in a sum, as in Keys("ab")
  // + "XY".
  Keys(const char* typed) : Keys(std::string(typed)) {}  // NOLINT(google-explicit-constructor)
  Keys(Keystroke stroke) : strokes{stroke} {}  // NOLINT(google-explicit-constructor)
  Keys(std::initializer_list<Keystroke> list) : strokes(list) {}
  std::vector<Keystroke> strokes;
};

// The left side is taken by value and extended, so shared constants and a case's own keys stay
// unchanged.
Keys operator+(Keys a, const Keys& b) {
  a.strokes.insert(a.strokes.end(), b.strokes.begin(), b.strokes.end());
  return a;
}

Keys times(int count, const Keys& keys) {
  // The empty list is spelled out with its type because Keys has no default constructor. A count
  // of 0 gives no keys.
  Keys all{std::initializer_list<Keystroke>{}};
  for (int i = 0; i < count; ++i) all = all + keys;
  return all;
}

// Meant for letters that ctrl_letter has a key for, since its result is dereferenced at once.
Keystroke ctrl(char letter) { return *ctrl_letter(letter); }
Keystroke code(uint8_t c) { return keystroke_for_character(c); }
Keystroke no_character(uint8_t scan) { return Keystroke{0, scan}; }

const Keystroke kEnter = code(13);
const Keystroke kEscape = code(27);
const Keystroke kBackspace = code(8);
const Keystroke kTab = code(9);
const Keystroke kLeft = no_character(scan_code::kLeft);
const Keystroke kRight = no_character(scan_code::kRight);
const Keystroke kEnd = no_character(scan_code::kEnd);
const Keystroke kIns = no_character(scan_code::kInsert);
const Keystroke kDel = no_character(scan_code::kDelete);
const Keystroke kCtrlEnd = no_character(scan_code::kCtrlEnd);

std::string repeated(int count, char c) { return std::string(static_cast<size_t>(count), c); }
// The alphabet repeats every 26 characters, so a letter on the screen tells its place in the line:
// letters(10) ends in j, and the character at index 240 is g, since 240 % 26 is 6.
std::string letters(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

class LineInputTest : public ProgramFixture {
 protected:
  // Types the keys into one read_line and gives its result.
  Text read(const Text& prompt, const Keys& keys) {
    // The script has to be in place before read_line asks for its first key. The check of what is
    // left catches a line that ended too soon, which the returned text alone might not show.
    KeyScript script(con, keys.strokes);
    Text line = con.read_line(prompt);
    EXPECT_EQ(script.left(), 0u) << "read_line came back before every key was used";
    return line;
  }

  // Types the keys and stops while read_line waits for the next one.
  void read_until_waiting(const Text& prompt, const Keys& keys) {
    KeyScript script(con, keys.strokes);
    // The script throws when read_line asks for a key beyond the last one. That leaves row, column
    // and cursor state as they are in the middle of an input, with no Enter to move them on.
    EXPECT_THROW(con.read_line(prompt), ScriptEnded);
  }

  void expect_cursor(int row, int column) const {
    EXPECT_EQ(con.cursor_row(), row);
    EXPECT_EQ(con.cursor_column(), column);
  }

  // Tests compare this with absolute counts, so the machine has to start each test with none.
  uint32_t refusals() const { return machine->speaker.refusals; }
};

// What a line of keys gives, typed from row 3, column 1 with an empty prompt on an 80-column
// screen.
struct EditCase {
  const char* name;
  Keys keys;  // Enter ends each
  std::string line;
  int refusals = 0;
  // Row 3 as the input leaves it, blanks at its end dropped; the line itself unless given.
  const char* row = nullptr;
};

// GoogleTest finds this overload by the argument's type and prints the name; without it a failing
// case would be shown as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class LineEditing : public LineInputTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditing, LeavesTheLineAndTheRow) {
  const EditCase& c = GetParam();
  // The column matters as well as the row: the number of spaces a Tab types depends on it.
  con.move_cursor(3, 1);
  const uint32_t beeps = machine->speaker.beeps;
  EXPECT_EQ(read("", c.keys + kEnter), Text(c.line));
  // A row has to be given only where the line ends in blanks, since trimmed_row drops them. No
  // line here is long enough to wrap, so row 3 holds all of it and Enter leads to row 4.
  EXPECT_EQ(trimmed_row(3), c.row != nullptr ? std::string(c.row) : c.line);
  EXPECT_EQ(refusals(), static_cast<uint32_t>(c.refusals));
  EXPECT_EQ(machine->speaker.beeps, beeps) << "line input sounds no code-7 beep";
  expect_cursor(4, 1);
}

// Tab runs to the next column divisible by 8, and from such a column to the following one: 7
// spaces from column 1, 8 from column 8, and 6 from column 2 in the insert case. In the case where
// Del and Backspace leave insert mode on, the cursor stands on c of abcd; Del gives abd, Backspace
// gives ad with the cursor on d, and X goes in before it as aXd. Typing over would have given aX.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    ::testing::Values(
        EditCase{"nothing typed", "", ""},
        EditCase{"spaces, commas and quotation marks kept", "  a, \"b\" ,c  ", "  a, \"b\" ,c  ",
                 0, "  a, \"b\" ,c"},
        EditCase{"Enter in the middle gives the whole line", Keys("abcdef") + kLeft + kLeft + kLeft,
                 "abcdef"},
        EditCase{"typing over by default", Keys("abcd") + kLeft + kLeft + "XY", "abXY"},
        EditCase{"typing over at the end appends", Keys("ab") + kLeft + "XYZ", "aXYZ"},
        EditCase{"Ins inserts", Keys("abcd") + kLeft + kLeft + kIns + "XY", "abXYcd"},
        EditCase{"Ctrl+R inserts", Keys("abcd") + kLeft + kLeft + ctrl('R') + "X", "abXcd"},
        EditCase{"Ins twice types over again", Keys("abcd") + kLeft + kLeft + kIns + kIns + "X",
                 "abXd"},
        EditCase{"Backspace closes the gap", Keys("abcd") + kLeft + kBackspace, "abd"},
        EditCase{"Backspace at the start does nothing", Keys("ab") + kLeft + kLeft + kBackspace,
                 "ab"},
        EditCase{"Del closes the gap", Keys("abcd") + kLeft + kLeft + kDel, "abd"},
        EditCase{"code 127 deletes", Keys("abcd") + kLeft + kLeft + code(127), "abd"},
        EditCase{"Del at the end does nothing", Keys("ab") + kDel, "ab"},
        EditCase{"Left stops at the start", Keys("ab") + times(3, kLeft) + "X", "Xb"},
        EditCase{"Right stops behind the last character",
                 Keys("abc") + times(3, kLeft) + times(4, kRight) + "X", "abcX"},
        EditCase{"Ctrl+] and Ctrl+\\ are Left and Right",
                 Keys("abc") + code(29) + code(29) + code(28) + "X", "abX"},
        EditCase{"End goes behind the last character", Keys("abc") + times(3, kLeft) + kEnd + "X",
                 "abcX"},
        EditCase{"Ctrl+N is End", Keys("abc") + times(3, kLeft) + ctrl('N') + "X", "abcX"},
        EditCase{"Ctrl+End erases to the end", Keys("abcdef") + times(4, kLeft) + kCtrlEnd, "ab"},
        EditCase{"Ctrl+E erases to the end", Keys("abcdef") + times(4, kLeft) + ctrl('E') + "X",
                 "abX"},
        EditCase{"Esc erases all and starts again", Keys("abcdef") + kLeft + kEscape + "XY", "XY"},
        EditCase{"Left switches insert mode off", Keys("abc") + kIns + kLeft + "X", "abX"},
        EditCase{"Right switches insert mode off",
                 Keys("abc") + kLeft + kLeft + kIns + kRight + "X", "abX"},
        EditCase{"End switches insert mode off", Keys("abc") + kIns + kEnd + kLeft + "X", "abX"},
        EditCase{"Ctrl+E switches insert mode off",
                 Keys("abc") + kLeft + kLeft + kIns + ctrl('E') + "X" + kLeft + "Y", "aY"},
        EditCase{"Esc switches insert mode off", Keys("abc") + kIns + kEscape + "XY" + kLeft + "Z",
                 "XZ"},
        EditCase{"Del and Backspace leave insert mode on",
                 Keys("abcd") + kLeft + kLeft + kIns + kDel + kBackspace + "X", "aXd"},
        EditCase{"Tab from column 1 types 7 spaces", Keys(kTab) + "x", "       x"},
        EditCase{"Tab from column 8 types 8 spaces", Keys("1234567") + kTab + "x",
                 "1234567        x"},
        EditCase{"Tab types over in the middle", Keys("abcdefghij") + times(10, kLeft) + kTab,
                 "       hij"},
        EditCase{"Tab inserts in insert mode", Keys("ab") + kLeft + kIns + kTab, "a      b"},
        EditCase{"Ctrl+PgDn enters code 1", Keys("a") + no_character(scan_code::kCtrlPageDown),
                 "a\x01"},
        EditCase{"Ctrl+G is a character and shows its glyph", Keys("a") + ctrl('G') + "b",
                 "a\x07" "b"},
        EditCase{"characters above 127 are typed", Keys(code(130)) + code(176), "\x82\xb0"},
        EditCase{"Home is refused", Keys("ab") + no_character(scan_code::kHome) + "c", "abc", 1},
        EditCase{"Ctrl+Home is refused", Keys("ab") + no_character(scan_code::kCtrlHome), "ab", 1},
        EditCase{"Up and Down are refused",
                 Keys("ab") + no_character(scan_code::kUp) + no_character(scan_code::kDown), "ab",
                 2},
        EditCase{"Ctrl+Left and Ctrl+Right are refused",
                 Keys("ab") + no_character(scan_code::kCtrlLeft) +
                     no_character(scan_code::kCtrlRight),
                 "ab", 2},
        EditCase{"Ctrl+Enter is refused", Keys("ab") + code(10), "ab", 1},
        EditCase{"Ctrl+B, Ctrl+F, Ctrl+K and Ctrl+L are refused",
                 Keys("ab") + ctrl('B') + ctrl('F') + ctrl('K') + ctrl('L'), "ab", 4},
        EditCase{"Ctrl+^ and Ctrl+_ are refused", Keys("ab") + code(30) + code(31), "ab", 2},
        EditCase{"F1, F10, PgUp, Alt+X are refused",
                 Keys("ab") + no_character(scan_code::kF1) + no_character(68) +
                     no_character(scan_code::kPageUp) + *alt_key('X'),
                 "ab", 4}));

// The prompt's nine characters fill columns 20 to 28, so typing starts in column 29. The exact row
// shows that no question mark or blank is added to the prompt.
TEST_F(LineInputTest, PromptIsWrittenUnchangedAndTypingFollowsIt) {
  con.move_cursor(23, 20);
  EXPECT_EQ(read("Filename ", Keys("CAT.PIC") + kEnter), Text("CAT.PIC"));
  EXPECT_EQ(trimmed_row(23), repeated(19, ' ') + "Filename CAT.PIC");
  expect_cursor(24, 1);
}

// Columns 76 to 80 take the five characters of "Name:", and the prompt's blank becomes column 1 of
// row 3, which is why the typed text follows a space there.
TEST_F(LineInputTest, PromptIsWrittenAtTheCursorEvenWhereItDoesNotFit) {
  // Not moved to the next row first as a printed item would be: it wraps where it stands.
  con.move_cursor(2, 76);
  EXPECT_EQ(read("Name: ", Keys("ab") + kEnter), Text("ab"));
  EXPECT_EQ(row(2).substr(75), "Name:");
  EXPECT_EQ(trimmed_row(3), " ab");
}

TEST_F(LineInputTest, EmptyPromptEchoesAtTheCursorAndEnterAloneGivesTheEmptyText) {
  con.move_cursor(7, 33);
  EXPECT_EQ(read("", Keys(kEnter)), Text());
  expect_cursor(8, 1);
  EXPECT_EQ(trimmed_row(7), "");
  con.move_cursor(7, 33);
  EXPECT_EQ(read("", Keys("x") + kEnter), Text("x"));
  EXPECT_EQ(trimmed_row(7), repeated(32, ' ') + "x");
}

// Three Lefts put the cursor on d, and the two Backspaces take c and then b. The cells freed at
// the end must be blanked too, or the row would still show old letters behind adef.
TEST_F(LineInputTest, BackspaceMovesTheRestLeftOnTheScreen) {
  con.move_cursor(1, 1);
  con.print_text("keep", ItemEnd::stay);
  con.move_cursor(1, 40);
  EXPECT_EQ(read("", Keys("abcdef") + times(3, kLeft) + kBackspace + kBackspace + kEnter), Text("adef"));
  EXPECT_EQ(trimmed_row(1), "keep" + repeated(35, ' ') + "adef");
}

TEST_F(LineInputTest, RefusalIsTheRefusalToneAndWaitsForAnEarlierTone) {
  con.move_cursor(1, 1);
  con.print_text(char_text(7), ItemEnd::stay);
  // The end of the beep is noted before the input, because the refusal replaces the kind and start
  // time held in the speaker state. The refusal must start no earlier than this, and it does not
  // count as a beep.
  const int64_t beep_end = tone_end_ns(*machine);
  EXPECT_EQ(read("", Keys("a") + no_character(scan_code::kUp) + kEnter), Text("a"));
  EXPECT_EQ(machine->speaker.kind, ToneKind::refusal);
  EXPECT_GE(machine->speaker.start_ns, beep_end);
  EXPECT_EQ(refusals(), 1u);
  EXPECT_EQ(machine->speaker.beeps, 1u);
}

// The 255-character limit, typed from row 1, column 1 of the 80-column screen: the cursor's
// column decides how many spaces a Tab would type.
struct LimitCase {
  const char* name;
  Keys keys;  // Enter ends each
  std::string line;
  int refusals;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class LineLimit : public LineInputTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LineLimit, KeepsTheLineWithin255Characters) {
  const LimitCase& c = GetParam();
  con.move_cursor(1, 1);
  EXPECT_EQ(read("", c.keys + kEnter), Text(c.line));
  EXPECT_EQ(refusals(), static_cast<uint32_t>(c.refusals));
  // Three rows of 80 hold the first 240 characters, so row 4 starts at index 240. Its length
  // without trailing blanks is the last non-blank index less 239: 254 - 239 = 15 for 255 letters.
  // With 240 letters and 7 spaces it is 239 - 239 = 0, an empty row.
  EXPECT_EQ(trimmed_row(4), c.line.size() > 240 ? c.line.substr(240, c.line.find_last_not_of(' ') - 239) : "");
}

// Single characters may fill the line to 255, but a Tab has to leave it shorter: 240 + 7 = 247 is
// taken, 247 + 8 = 255 is refused with no space typed. At 246 the cursor is in column 7 of row 4,
// so the Tab is one space. In the last case 26 Lefts from 250 lead to index 224, column 65 of row
// 3, where a Tab is 7 spaces; 250 + 7 is over the limit, although typing over would not lengthen
// the line.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineLimit,
    ::testing::Values(
        LimitCase{"the 256th character is refused", Keys(letters(256)), letters(255), 1},
        LimitCase{"typing over the 255th is allowed, behind it is not",
                  Keys(letters(255)) + kLeft + "XY", letters(254) + "X", 1},
        LimitCase{"insert mode refuses at 255", Keys(letters(255)) + kLeft + kIns + "X",
                  letters(255), 1},
        LimitCase{"insert mode takes the 255th",
                  Keys(letters(254)) + kLeft + kIns + "XY",
                  letters(253) + "X" + letters(254).substr(253), 1},
        LimitCase{"Tab to 247 is taken", Keys(letters(240)) + kTab,
                  letters(240) + repeated(7, ' '), 0},
        LimitCase{"Tab to 255 is refused whole", Keys(letters(247)) + kTab, letters(247), 1},
        LimitCase{"Tab of one space at 246", Keys(letters(246)) + kTab + "x",
                  letters(246) + " x", 0},
        LimitCase{"Tab counts the line's length even when it would type over",
                  Keys(letters(250)) + times(26, kLeft) + kTab, letters(250), 1}));

TEST_F(LineInputTest, WrapFromColumn70AndEscErasesBothRows) {
  con.move_cursor(5, 1);
  con.print_text("kept", ItemEnd::stay);
  con.move_cursor(5, 70);
  // Columns 70 to 80 take eleven letters, a to k, and the other nine go to row 6, leaving the
  // cursor in column 10.
  read_until_waiting("", Keys(letters(20)));
  EXPECT_EQ(row(5).substr(69), "abcdefghijk");
  EXPECT_EQ(trimmed_row(6), "lmnopqrst");
  expect_cursor(6, 10);

  con.move_cursor(5, 70);
  // Esc has to clear the cells on both rows and return to the remembered start, not to column 1,
  // so the text in front of the input stays.
  read_until_waiting("", Keys(letters(20)) + kEscape);
  EXPECT_EQ(trimmed_row(5), "kept");
  EXPECT_EQ(trimmed_row(6), "");
  expect_cursor(5, 70);

  con.move_cursor(5, 70);
  // After Esc the line fits on row 5 again, so Enter goes to row 6; the rows used before the
  // erasing no longer count.
  EXPECT_EQ(read("", Keys(letters(20)) + kEscape + "XY" + kEnter), Text("XY"));
  EXPECT_EQ(trimmed_row(5), "kept" + repeated(65, ' ') + "XY");
  EXPECT_EQ(trimmed_row(6), "");
  expect_cursor(6, 1);
}

// Six columns are left on row 5. Inserting two characters pushes e and f over the edge, so the
// redrawing must carry on into row 6, and Enter then goes below that row.
TEST_F(LineInputTest, CharactersInsertedBeforeAWrapMoveIntoTheNextRow) {
  con.move_cursor(5, 75);
  EXPECT_EQ(read("", Keys("abcdef") + times(6, kLeft) + kIns + "XY" + kEnter), Text("XYabcdef"));
  EXPECT_EQ(row(5).substr(74), "XYabcd");
  EXPECT_EQ(trimmed_row(6), "ef");
  expect_cursor(7, 1);
}

TEST_F(LineInputTest, EnterEndsTheLineBelowItsLastRowWhereverTheCursorIs) {
  con.move_cursor(5, 75);
  // Eight Lefts from behind j put the cursor on c, back in row 5. A line end counted from the
  // cursor would land on row 6, on top of ghij; it is counted from the end of the line instead.
  EXPECT_EQ(read("", Keys("abcdefghij") + times(8, kLeft) + kEnter), Text("abcdefghij"));
  expect_cursor(7, 1);
}

class LineScroll : public LineInputTest {
 protected:
  // Every row says which it was, so a scroll shows.
  void number_the_rows() {
    for (int r = 1; r <= 25; ++r) {
      con.move_cursor(r, 1);
      con.print_text(Text("row " + std::to_string(r)), ItemEnd::stay);
    }
  }
};

// The letters a to f fill row 24, and the wrap scrolls rows 1 to 24 up by one. The remembered
// start must go from row 24 to 23 with them, or Esc would erase the wrong cells and leave abcdef
// behind. Row 25 takes no part in the scroll.
TEST_F(LineScroll, WrapFromRow24ScrollsAndTheStartMovesUpWithTheRows) {
  number_the_rows();
  con.move_cursor(24, 75);
  read_until_waiting("", Keys(letters(10)) + kEscape);
  EXPECT_EQ(trimmed_row(1), "row 2");
  EXPECT_EQ(trimmed_row(23), "row 24");
  EXPECT_EQ(trimmed_row(24), "");
  EXPECT_EQ(trimmed_row(25), "row 25");
  expect_cursor(23, 75);  // where the input began, one row up now
}

// The sixth letter lands in column 80, and the cursor wraps with it instead of waiting for a
// seventh. The 68 blanks are columns 7 to 74, between the row's label and the input.
TEST_F(LineScroll, CharacterInTheLastColumnOfRow24ScrollsAtOnce) {
  number_the_rows();
  con.move_cursor(24, 75);
  read_until_waiting("", Keys("abcdef"));
  EXPECT_EQ(trimmed_row(23), "row 24" + repeated(68, ' ') + "abcdef");
  EXPECT_EQ(trimmed_row(24), "");
  expect_cursor(24, 1);
}

// Two scrolls happen: one when the text wraps out of row 24, one when Enter needs a row below it.
// So row 1 shows "row 3", and the start of the input ends up on row 22.
TEST_F(LineScroll, TheLineEndAfterEnterScrollsAgain) {
  number_the_rows();
  con.move_cursor(24, 75);
  EXPECT_EQ(read("", Keys(letters(10)) + kEnter), Text(letters(10)));
  EXPECT_EQ(trimmed_row(1), "row 3");
  EXPECT_EQ(trimmed_row(22), "row 24" + repeated(68, ' ') + "abcdef");
  EXPECT_EQ(trimmed_row(23), "ghij");
  EXPECT_EQ(trimmed_row(24), "");
  EXPECT_EQ(trimmed_row(25), "row 25");
  expect_cursor(24, 1);
}

// The wrap out of row 25 scrolls rows 1 to 24 once, which frees row 24 for ghij. The start lies in
// row 25, which does not scroll, so here it must not move up.
TEST_F(LineScroll, InputFromRow25GoesOnInRow24AndRow25Stays) {
  number_the_rows();
  con.move_cursor(25, 75);
  read_until_waiting("", Keys(letters(10)));
  EXPECT_EQ(trimmed_row(23), "row 24");
  EXPECT_EQ(trimmed_row(24), "ghij");
  EXPECT_EQ(trimmed_row(25), "row 25" + repeated(68, ' ') + "abcdef");

  // The labels are written again because the first input scrolled them. The letters still at the
  // end of row 25 are typed over by the same ones, and Esc then has to clear them there and in row
  // 24.
  number_the_rows();
  con.move_cursor(25, 75);
  read_until_waiting("", Keys(letters(10)) + kEscape);
  EXPECT_EQ(trimmed_row(24), "");
  EXPECT_EQ(trimmed_row(25), "row 25");
  expect_cursor(25, 75);
}

// This mode has 40 columns and rows 8 pixels high, so six letters fit from column 35 and a scroll
// takes 8 from y: 100 becomes 92 and 10 becomes 2.
TEST_F(LineScroll, InGraphicsModeThePixelsOfRows1To24MoveWithTheText) {
  con.set_screen_mode(1);
  con.move_cursor(24, 1);
  con.print_text("top", ItemEnd::stay);
  con.set_pixel(5, 100);    // row 13
  con.set_pixel(300, 10);   // row 2
  con.set_pixel(7, 195);    // row 25, which never scrolls
  con.move_cursor(24, 35);
  read_until_waiting("", Keys(letters(10)));
  EXPECT_EQ(con.pixel_at(5, 92), 3);
  EXPECT_EQ(con.pixel_at(5, 100), 0);
  EXPECT_EQ(con.pixel_at(300, 2), 3);
  EXPECT_EQ(trimmed_row(23), "top" + repeated(31, ' ') + "abcdef");
  EXPECT_EQ(trimmed_row(24), "ghij");
  expect_cursor(24, 5);

  con.move_cursor(24, 5);
  // Enter alone on row 24 scrolls once more: the pixel at 92 goes to 84, and the one at 2 leaves
  // the top of the screen.
  EXPECT_EQ(read("", Keys(kEnter)), Text());
  expect_cursor(24, 1);
  EXPECT_EQ(con.pixel_at(5, 84), 3);
  EXPECT_EQ(con.pixel_at(300, 2), 0) << "row 1 scrolled away";
  EXPECT_EQ(con.pixel_at(7, 195), 3);
  EXPECT_EQ(trimmed_row(22), "top" + repeated(31, ' ') + "abcdef");
}

TEST_F(LineInputTest, CursorIsShownOnlyWhileAKeyIsAwaited) {
  con.move_cursor(10, 20);
  // The prompt takes columns 20 and 21 and the letters 22 to 24, so one Left puts the cursor on c
  // in column 24.
  read_until_waiting("> ", Keys("abc") + kLeft);
  EXPECT_EQ(machine->video.cursor_shown, 1);
  EXPECT_EQ(machine->video.cursor_insert, 0);
  expect_cursor(10, 24);

  con.move_cursor(10, 20);
  read_until_waiting("> ", Keys("abc") + kLeft + kIns);
  EXPECT_EQ(machine->video.cursor_insert, 1);

  con.move_cursor(10, 20);
  // Enter is pressed with insert mode still on, and the cursor must be hidden all the same.
  read("> ", Keys("abc") + kIns + kEnter);
  EXPECT_EQ(machine->video.cursor_shown, 0);
}

TEST_F(LineInputTest, InGraphicsModeTheCursorChangesNoPixel) {
  // The monitors draw the cursor over the picture; the picture itself keeps the glyph.
  con.set_screen_mode(1);
  con.move_cursor(3, 1);
  read_until_waiting("", Keys("ab") + kLeft);
  EXPECT_EQ(machine->video.cursor_shown, 1);
  expect_cursor(3, 2);
  EXPECT_EQ(trimmed_row(3), "ab");
}

// Ctrl+C typed, or a break that arrives while a key is awaited, ends the program whatever its
// trap: a line end behind the whole input, "*Break*", and the screen kept.
struct BreakCase {
  const char* name;
  // True sends the break through press_break, false sends Ctrl+C as an ordinary keystroke; both
  // must end the same way.
  bool by_break_key;
  bool trap_installed;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class LineBreak : public LineInputTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LineBreak, EndsTheProgramWithBreakBelowTheInput) {
  const BreakCase& c = GetParam();
  std::vector<Keystroke> keys = (Keys("abcdefghij") + times(8, kLeft)).strokes;
  size_t next = 0;
  // Each idle wait supplies one key, and the break comes only after the last of them. That way it
  // arrives while read_line is waiting, with the cursor back on c in the first of two rows. The
  // lambda refers to keys, next and c, which outlive the run below.
  con.set_idle_wait([&] {
    if (next < keys.size()) {
      put_key(*machine, keys[next++]);
    } else if (c.by_break_key) {
      press_break(*machine);
    } else {
      put_key(*machine, ctrl('C'));
    }
  });
  const int status = run_lines({
      {1, [&] { if (c.trap_installed) con.set_error_trap(9); return 2; }},
      {2, [&] { con.set_screen_mode(2); con.move_cursor(5, 75); return 3; }},
      {3, [&] { con.read_line(""); ADD_FAILURE() << "read_line came back"; return 4; }},
      {9, [&] { ADD_FAILURE() << "the break was trapped"; return 10; }},
  });
  EXPECT_EQ(status, kAbnormalEndStatus);
  EXPECT_EQ(machine->video.mode, VideoMode::graphics640) << "the screen is kept";
  EXPECT_EQ(row(5).substr(74), "abcdef");
  EXPECT_EQ(trimmed_row(6), "ghij");
  // The input covers rows 5 and 6, so the message belongs on row 7, although the cursor was on row
  // 5 when the break came.
  EXPECT_EQ(trimmed_row(7), "*Break*");
  EXPECT_EQ(refusals(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, LineBreak,
                         ::testing::Values(BreakCase{"Ctrl+C", false, false},
                                           BreakCase{"Ctrl+C with a trap", false, true},
                                           BreakCase{"Ctrl+Break", true, false},
                                           BreakCase{"Ctrl+Break with a trap", true, true}));

TEST_F(LineInputTest, BreakPendingBeforeTheInputEndsItAtTheFirstReading) {
  press_break(*machine);
  con.move_cursor(2, 1);
  // The prompt is written before the first reading finds the break, so it stays on the screen
  // while no key is used. The exception reaches the test itself because read_line is called
  // directly here, not from within run_lines.
  EXPECT_THROW(read("Name ", Keys("never")), BreakRequest);
  EXPECT_EQ(trimmed_row(2), "Name");
}

}  // namespace
}  // namespace pq::test
