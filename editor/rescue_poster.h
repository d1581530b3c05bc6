#pragma once
// The rescue poster: the editor keeps its picture only on the screen, so an error it does not
// trap would take the drawing with it. Before such an end the drawing is written, as a save would
// write it, under a name of its own in the drive, never over a file that is there.

#include <optional>
#include <string>
#include <vector>

namespace pq::editor {

// The bytes of a poster file with these lines: each line and CR LF, the end mark 26, and the last
// 128-byte record filled up with 26, as the console's disk output writes a save.
std::string poster_file_bytes(const std::vector<std::string>& lines);

// Writes `bytes` whole into `folder` under the first RESCUEnn.PIC (01 to 99) that no file has
// there in any case (console/new_file.h), and gives that name; none, with `error` set, when it
// could not.
std::optional<std::string> keep_rescue_poster(const std::string& folder, const std::string& bytes,
                                              std::string* error);

}  // namespace pq::editor
