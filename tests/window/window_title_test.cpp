#include "monitor/window/window_title.h"

#include <gtest/gtest.h>

namespace pq {
namespace {

TEST(WindowTitle, SaysWhatThePersonCanDoNow) {
  WindowTitle title;
  EXPECT_EQ(title.text(0), "Pixelquilter");
  title.demonstration_playing(true);
  EXPECT_EQ(title.text(0), "Pixelquilter - demonstration; your keys are taken once it has played");
  title.show_message("screenshot saved as X", 10);
  EXPECT_EQ(title.text(5), "Pixelquilter - screenshot saved as X");
  EXPECT_EQ(title.text(10), "Pixelquilter - demonstration; your keys are taken once it has played");
  title.demonstration_playing(false);
  EXPECT_EQ(title.text(10), "Pixelquilter");
  title.demonstration_playing(true);
  title.programs_ended();
  EXPECT_EQ(title.text(10), "Pixelquilter - the programs have ended; press any key to close")
      << "the end is news over a demonstration that the end cut short";
}

}  // namespace
}  // namespace pq
