#pragma once
// A print run's bytes as what a printer of the PC's day made of them: code page 437 characters,
// CR back to the line's start, LF down a line, FF to a new page. The print queue is given the
// run as Unicode text; a PDF is drawn from the run's pages.

#include <cstdint>
#include <string>
#include <vector>

namespace pq {

// A dot-matrix printer on fanfold paper: 80 columns at 10 characters to the inch, 66 lines at
// 6 lines to the inch, so a page is 8 by 11 inches of print.
inline constexpr int kPrintoutColumns = 80;
inline constexpr int kPrintoutLines = 66;

// One printed line: what a CR without a LF let the printer strike over the same line comes as
// a further pass. Each pass is code page 437 codes, a space where nothing was struck.
struct PrintedLine {
  std::vector<std::string> passes;
};

struct PrintedPage {
  std::vector<PrintedLine> lines;  // at most kPrintoutLines; the page's empty tail left out
};

// The pages the run fills. A line that runs past 80 columns goes on in the next line, as the
// printer's own wrap does; a line past the 66th starts a new page. Control codes other than CR,
// LF and FF are taken by the printer and print nothing. No pages for a run that prints nothing.
std::vector<PrintedPage> printout_pages(const std::string& run);

// The run as UTF-8 text for CUPS's text filter: every code page 437 code as its Unicode
// character, CR LF line ends, FF kept as a page break, other control codes dropped.
std::string printout_unicode_text(const std::string& run);

}  // namespace pq
