// The suite's PDF writer, a module the launcher loads at the first PDF (launcher/pdf_printout.cpp):
// a print run as the listing a dot-matrix printer of the PC's day made of it on fanfold paper.

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/pdf_writer_module.h"
#include "launcher/printout_text.h"

namespace pq {
namespace {

constexpr double kPointsPerInch = 72;
constexpr double kPageWidth = 8.5 * kPointsPerInch;
constexpr double kPageHeight = 11 * kPointsPerInch;
constexpr double kColumnWidth = kPointsPerInch / 10;
constexpr double kLineHeight = kPointsPerInch / 6;
// 80 columns are 8 inches: the print stands in the middle of the 8.5-inch sheet.
constexpr double kLeftEdge = (kPageWidth - kPrintoutColumns * kColumnWidth) / 2;
constexpr const char* kFontFamily = "DejaVu Sans Mono";
constexpr const char* kFontPackage = "fonts-dejavu-core";

struct PatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// The font as fontconfig finds it; none when fontconfig would give another family instead.
Pattern find_font() {
  if (!FcInit()) return nullptr;
  Pattern wanted(FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily)));
  if (!wanted) return nullptr;
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  Pattern found(FcFontMatch(nullptr, wanted.get(), &result));
  FcChar8* family = nullptr;
  if (!found || FcPatternGetString(found.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
      std::strcmp(reinterpret_cast<const char*>(family), kFontFamily) != 0) {
    return nullptr;
  }
  return found;
}

std::string missing_font() {
  return std::string("the font ") + kFontFamily + " is not installed (Debian's " + kFontPackage +
         "), so no PDF can be drawn";
}

struct PdfTarget {
  int fd;
  int error = 0;  // the host's reason for the first write it refused
};

cairo_status_t write_to_fd(void* closure, const unsigned char* data, unsigned int length) {
  PdfTarget& target = *static_cast<PdfTarget*>(closure);
  while (length > 0) {
    const ssize_t written = write(target.fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (target.error == 0) target.error = written < 0 ? errno : ENOSPC;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += written;
    length -= static_cast<unsigned int>(written);
  }
  return CAIRO_STATUS_SUCCESS;
}

// The size at which the font's characters are exactly one column wide.
double font_size_for_columns(cairo_t* cr) {
  cairo_set_font_size(cr, 1);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, "M", &extents);
  return extents.x_advance > 0 ? kColumnWidth / extents.x_advance : kColumnWidth / 0.6;
}

// Draws page `page` from the passes at `*next` on, leaving `*next` at the first of a later page.
void draw_page(cairo_t* cr, size_t page, const PqPdfPass* passes, size_t pass_count, size_t* next,
               double ascent, double descent) {
  // Each line's letters sit in the middle of its sixth of an inch.
  const double baseline_offset = (kLineHeight - (ascent + descent)) / 2 + ascent;
  for (; *next < pass_count && passes[*next].page == page; ++*next) {
    const PqPdfPass& pass = passes[*next];
    if (pass.text[0] == '\0') continue;
    const double baseline = static_cast<double>(pass.line) * kLineHeight + baseline_offset;
    cairo_move_to(cr, kLeftEdge, baseline);
    cairo_show_text(cr, pass.text);
  }
  cairo_show_page(cr);
}

int tell(char* why, size_t why_size, const std::string& text) {
  if (why_size > 0) std::snprintf(why, why_size, "%s", text.c_str());
  return 0;
}

int can_draw(char* why, size_t why_size) {
  if (!find_font()) return tell(why, why_size, missing_font());
  return 1;
}

int write(const PqPdfPass* passes, size_t pass_count, size_t page_count, const char* title, int fd,
          char* why, size_t why_size) {
  Pattern font = find_font();
  if (!font) return tell(why, why_size, missing_font());
  PdfTarget target{fd};
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(write_to_fd, &target, kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Pixelquilter");
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(font.get());
  cairo_set_font_face(cr, face);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_font_size(cr, font_size_for_columns(cr));
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  cairo_set_source_rgb(cr, 0, 0, 0);
  if (page_count == 0) {
    cairo_show_page(cr);
  } else {
    size_t next = 0;
    for (size_t page = 0; page < page_count; ++page) {
      draw_page(cr, page, passes, pass_count, &next, extents.ascent, extents.descent);
    }
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_font_face_destroy(face);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status == CAIRO_STATUS_WRITE_ERROR) {
    return tell(why, why_size, std::string("cannot write the PDF: ") + std::strerror(target.error));
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    return tell(why, why_size, std::string("cannot draw the PDF: ") + cairo_status_to_string(status));
  }
  return 1;
}

constexpr PqPdfWriter kWriter{PQ_PDF_WRITER_VERSION, can_draw, write};

}  // namespace
}  // namespace pq

// Everything else in the module stays hidden (the build gives it hidden visibility), so the
// launcher and the module cannot bind to each other's copies of anything.
extern "C" __attribute__((visibility("default"))) const PqPdfWriter* pq_pdf_writer() {
  return &pq::kWriter;
}
