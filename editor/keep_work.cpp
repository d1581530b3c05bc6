// The editor's last act before an end it does not trap: the drawing into a rescue poster.

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "editor/editor_program.h"
#include "console/person_news.h"
#include "editor/rescue_poster.h"

namespace pq::editor {

std::optional<std::vector<std::string>> EditorProgram::drawing() {
  // A save writes max_y + 1 rows; those below the screen hold no pixel and would be blanks.
  const int last_row = max_y < kLastCanvasRow ? max_y : kLastCanvasRow;
  std::vector<std::string> lines;
  bool any_white = false;
  for (int y = 0; y <= last_row; ++y) {
    std::string line;
    for (int x = 0; x <= max_x; ++x) {
      // In the middle of a dialogue a long name may have scrolled the rows; what they held is
      // the drawing.
      const int colour = picture.kept_colour(x, y).value_or(con.pixel_at(x, y));
      line += colour > 0 ? '*' : ' ';
      any_white = any_white || colour > 0;
    }
    lines.push_back(std::move(line));
  }
  if (!any_white) return std::nullopt;
  return lines;
}

void EditorProgram::keep_work(Console&) {
  // In a text mode there is no picture, and pixel_at would raise.
  if (!con.shows_pixels()) return;
  std::optional<std::vector<std::string>> lines = drawing();
  if (!lines) return;
  std::error_code failure;
  const std::string folder = std::filesystem::current_path(failure).string();
  std::string error;
  std::optional<std::string> name =
      failure ? std::nullopt : keep_rescue_poster(folder, poster_file_bytes(*lines), &error);
  if (name) {
    tell_the_person(con.machine(), "The drawing is kept as " + *name + ": L in the editor loads it");
    std::fprintf(stderr,
                 "pixelquilter: PQEDIT.EXE ended on an error, and the drawing is kept as %s in "
                 "the drive (%s): L loads it\n",
                 name->c_str(), folder.c_str());
  } else {
    std::fprintf(stderr, "pixelquilter: PQEDIT.EXE ended on an error, and the drawing could not be "
                 "kept: %s\n", failure ? failure.message().c_str() : error.c_str());
  }
}

}  // namespace pq::editor
