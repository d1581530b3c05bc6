#pragma once
// What the launcher and its PDF writer, a module of the suite's own (pixelquilter-pdf.so, beside
// the launcher's parts), agree on. The writer holds everything cairo and fontconfig draw, so that
// the launcher loads their twenty-odd libraries only when a PDF is first made. The interface is
// plain C: the module is linked on its own and may have another copy of the C++ library.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Raised whenever a field below changes: the launcher refuses a writer of another version.
#define PQ_PDF_WRITER_VERSION 1
// The one symbol the module exports, which gives its table below.
#define PQ_PDF_WRITER_ENTRY "pq_pdf_writer"

// One pass of a printed line (what a CR without a LF struck over the line), as UTF-8.
struct PqPdfPass {
  size_t page;  // from 0
  size_t line;  // from 0, the line of the page (at most 66)
  const char* text;
};

struct PqPdfWriter {
  int version;  // PQ_PDF_WRITER_VERSION
  // Why no PDF can be drawn here (the font is missing) into `why` and 0; 1 when one can.
  int (*can_draw)(char* why, size_t why_size);
  // Writes `page_count` pages (a blank one when none) with `passes`, in the order they were
  // struck, as a PDF to the open file `fd`, which stays open. 1 when it was written whole;
  // otherwise 0 with why not in `why`.
  int (*write)(const struct PqPdfPass* passes, size_t pass_count, size_t page_count,
               const char* title, int fd, char* why, size_t why_size);
};

typedef const struct PqPdfWriter* (*PqPdfWriterEntry)(void);

#ifdef __cplusplus
}
#endif
