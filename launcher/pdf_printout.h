#pragma once
// A print run drawn as a PDF, as the listing a dot-matrix printer of the PC's day made of it on
// fanfold paper: US Letter (8.5 x 11 inches), 80 columns at 10 characters to the inch from a
// quarter inch in, 66 lines at 6 to the inch from the top edge, in DejaVu Sans Mono, which has
// every character of code page 437. The text is real text, so it can be searched and copied.
//
// The drawing is done by the suite's PDF writer (launcher/pdf_writer_module.h), a module loaded
// from the folder of the suite's programs at the first call, and only from there.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "launcher/printout_text.h"

namespace pq {

// The PDF writer's file in the folder of the suite's programs.
inline constexpr const char* kPdfWriterFile = PQ_PDF_WRITER_FILE;

// Why no PDF can be drawn here (the writer in `programs_folder` is missing or cannot be loaded,
// the font is missing); empty when it can.
std::optional<std::string> pdf_printout_unavailable(const std::filesystem::path& programs_folder);

// Writes the pages (at least one, blank when `pages` is empty) as a PDF to the open file
// `fd`, which stays open. Empty when it was written whole; otherwise why not.
std::optional<std::string> write_pdf_printout(const std::filesystem::path& programs_folder,
                                              const std::vector<PrintedPage>& pages,
                                              const std::string& title, int fd);

}  // namespace pq
