// The key-script parser on any bytes: a script is refused with a place inside the text, or
// read into steps that stand in the order of the text, each group of keys non-empty, each dump
// name one that the dump folder can take.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "monitor/headless/key_script.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace pq;

// The place just past the text: lines counted as the parser counts them (LF, a CR without LF).
ScriptPlace lines_of(std::string_view text) {
  ScriptPlace end;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++end.line;
  }
  return end;
}

bool before_or_at(const ScriptPlace& a, const ScriptPlace& b) {
  return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = pq::fuzz::as_text(data, size);
  const int last_line = lines_of(text).line;
  std::variant<KeyScript, KeyScriptError> result = parse_key_script(text);
  if (const auto* error = std::get_if<KeyScriptError>(&result)) {
    FUZZ_CHECK(error->place.line >= 1 && error->place.line <= last_line);
    FUZZ_CHECK(error->place.column >= 1 && static_cast<size_t>(error->place.column) <= size + 1);
    FUZZ_CHECK(!error->message.empty());
    return 0;
  }
  const KeyScript& script = std::get<KeyScript>(result);
  FUZZ_CHECK(script.steps.size() <= size);
  ScriptPlace previous;
  for (const ScriptStep& step : script.steps) {
    FUZZ_CHECK(before_or_at(previous, step.place));
    FUZZ_CHECK(step.place.line <= last_line);
    previous = step.place;
    if (step.kind == ScriptStep::Kind::dump) {
      FUZZ_CHECK(step.keys.empty() && is_valid_dump_name(step.dump_name));
    } else {
      FUZZ_CHECK(!step.keys.empty() && step.dump_name.empty());
    }
  }
  return 0;
}
