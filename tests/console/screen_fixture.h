#pragma once
// A Screen on a machine of its own, opened as a program finds it at start, with helpers that read
// the picture back.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "console/console_error.h"
#include "console/screen.h"
#include "machine/machine.h"

namespace pq {

class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : machine_(make_private_machine()), screen_(*machine_) {
    screen_.open_console();
    screen_.set_idle_wait([this] { ++idle_waits_; });
  }

  MachineState& machine() { return *machine_; }
  VideoState& video() { return machine_->video; }

  // The codes of a text row, as many columns as the mode has.
  std::string row_text(int row) const {
    const auto& cells = machine_->video.cells[row - 1];
    return std::string(reinterpret_cast<const char*>(cells), static_cast<size_t>(screen_.text_width()));
  }
  std::string blank_row() const { return std::string(static_cast<size_t>(screen_.text_width()), ' '); }

  // The 64 pixels of a text cell in a graphics mode, line by line.
  std::array<uint8_t, 64> cell_pixels(int row, int column) const {
    std::array<uint8_t, 64> pixels{};
    for (int line = 0; line < 8; ++line) {
      for (int x = 0; x < 8; ++x) {
        pixels[static_cast<size_t>(line * 8 + x)] =
            machine_->video.pixels[(row - 1) * 8 + line][(column - 1) * 8 + x];
      }
    }
    return pixels;
  }

  void write(const std::string& characters) {
    for (char c : characters) screen_.write_character(static_cast<uint8_t>(c));
  }

  void expect_cursor(int row, int column) const {
    EXPECT_EQ(screen_.cursor_row(), row);
    EXPECT_EQ(screen_.cursor_column(), column);
  }

  // Runs an operation that must fail with a console error; returns its number, 0 if none.
  template <typename Operation>
  static int error_of(Operation&& operation) {
    try {
      operation();
    } catch (const ConsoleError& error) {
      return error.number;
    }
    return 0;
  }

  std::unique_ptr<MachineState> machine_;
  Screen screen_;
  int idle_waits_ = 0;
};

}  // namespace pq
