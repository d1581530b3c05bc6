#pragma once
// Test names from a table case's description, so that CTest lists every case by what it shows.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace pq {

struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (const char* p = info.param.what; *p != '\0'; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (std::isalnum(c)) {
        name += static_cast<char>(c);
      } else if (!name.empty() && name.back() != '_') {
        name += '_';
      }
    }
    if (!name.empty() && name.back() == '_') name.pop_back();
    return (name.empty() ? "case" : name) + "_" + std::to_string(info.index);
  }
};

}  // namespace pq
