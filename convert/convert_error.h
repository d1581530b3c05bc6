#pragma once
// A conversion that failed, with the message that names what and why.

#include <string>

namespace pq {

struct ConvertError {
  std::string message;
};

}  // namespace pq
