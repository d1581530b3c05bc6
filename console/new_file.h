#pragma once
// A file that must never take the place of another: written whole under a hidden name, made
// lasting, and only then given the first of its candidate names that no file of the folder has
// in any case. For what the suite keeps on its own (a rescue), where no person chose the name.

#include <optional>
#include <string>
#include <vector>

namespace pq {

// Writes `bytes` into `folder` under the first of `names` (8+3 names) that is free, and gives
// that name; none, with `error` saying why, when the file could not be written or every name is
// taken. The name is taken by `link` (or a rename that refuses to replace), so a file that
// appeared meanwhile under it is never replaced; nothing is left behind on a failure.
std::optional<std::string> write_new_file(const std::string& folder,
                                          const std::vector<std::string>& names,
                                          const std::string& bytes, std::string* error);

}  // namespace pq
