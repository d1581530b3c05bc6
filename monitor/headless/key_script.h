#pragma once
// The headless monitor's key script: a text of keys to type, screen dumps to take and groups of
// typed-ahead keys, read completely before anything runs.
//
// Every character stands for the key that gives its character code; line ends are only layout.
// A token in angle brackets names a key without a character (<Up>, <F1>, <Alt-X>, <scan N>), a
// control key (<Enter>, <Ctrl-A>, <code N>), Ctrl+Break (<Break>), a dump (<dump NAME>) or the
// bounds of a type-ahead group (<ahead> ... </ahead>). "<lt>" types a "<".

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/keyboard_buffer.h"

namespace pq {

// A key of the script: a keystroke for the BIOS ring, or Ctrl+Break.
using ScriptKey = TypedKey;

// 1-based line and column (in characters) of a place in the script.
struct ScriptPlace {
  int line = 1;
  int column = 1;
};

// What the monitor does at one wait of the program: put keys into the ring (one key, or a whole
// type-ahead group), or take a dump before the next keys.
struct ScriptStep {
  enum class Kind { keys, dump };
  Kind kind = Kind::keys;
  std::vector<ScriptKey> keys;
  std::string dump_name;
  ScriptPlace place;
};

struct KeyScript {
  std::vector<ScriptStep> steps;
};

struct KeyScriptError {
  ScriptPlace place;
  std::string message;
};

// The longest script the headless monitor reads, in bytes: a mebibyte is tens of thousands of
// screens' worth of keys, and a larger file is a mistake (--keys /dev/zero) to refuse.
inline constexpr size_t kLongestKeyScript = size_t{1} << 20;

// An unknown or malformed token is shown in its error up to this many characters.
inline constexpr size_t kLongestTokenShown = 40;

std::variant<KeyScript, KeyScriptError> parse_key_script(std::string_view text);

// The names of the tokens that stand for one fixed key ("Enter", "Up", "Pad5", ...), in the
// parser's own order.
std::vector<std::string_view> fixed_key_token_names();

// Whether a dump name can be used as it is for file names in the dump folder: letters, digits,
// ".", "_" and "-", not starting with ".".
bool is_valid_dump_name(std::string_view name);

}  // namespace pq
