#pragma once
// Line input: one line typed and edited at the keyboard, echoed as it is typed.

#include "console/text.h"

namespace pq {

class Screen;

class LineInput {
 public:
  explicit LineInput(Screen& screen);

  // Writes the prompt at the cursor as it is, then reads keys until Enter and gives the whole
  // line, at most 255 characters; the cursor then stands in column 1 of the row below the line.
  // A key that cannot be used sounds the refusal beep. Ctrl+C or a break ends the program
  // (BreakRequest), the screen kept as it is.
  Text read_line(const Text& prompt);

 private:
  Screen& screen_;
};

}  // namespace pq
