#pragma once
// A test that cannot set up what it needs (a mount, a server of its own) skips, except under
// CI=true, where it fails: CI runs as root with everything installed, so a missing piece there is
// a fault of the setup.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#define PQ_REQUIRE_SETUP(condition, why)                                        \
  do {                                                                           \
    if (!(condition)) {                                                          \
      if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") { \
        FAIL() << "cannot set the test up: " << (why);                           \
      }                                                                          \
      GTEST_SKIP() << "cannot set the test up: " << (why);                       \
    }                                                                            \
  } while (false)
