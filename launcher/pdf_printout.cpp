#include "launcher/pdf_printout.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "machine/code_page_437.h"
#include "monitor/typed_text.h"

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

std::string unicode_of(const std::string& codes) {
  std::string text;
  for (char code : codes) append_utf8(text, unicode_of_cp437(static_cast<uint8_t>(code)));
  return text;
}

// The size at which the font's characters are exactly one column wide.
double font_size_for_columns(cairo_t* cr) {
  cairo_set_font_size(cr, 1);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, "M", &extents);
  return extents.x_advance > 0 ? kColumnWidth / extents.x_advance : kColumnWidth / 0.6;
}

void draw_page(cairo_t* cr, const PrintedPage& page, double ascent, double descent) {
  // Each line's letters sit in the middle of its sixth of an inch.
  const double baseline_offset = (kLineHeight - (ascent + descent)) / 2 + ascent;
  for (size_t index = 0; index < page.lines.size(); ++index) {
    const double baseline = static_cast<double>(index) * kLineHeight + baseline_offset;
    for (const std::string& pass : page.lines[index].passes) {
      if (pass.empty()) continue;
      cairo_move_to(cr, kLeftEdge, baseline);
      cairo_show_text(cr, unicode_of(pass).c_str());
    }
  }
  cairo_show_page(cr);
}

}  // namespace

std::optional<std::string> pdf_printout_unavailable() {
  if (!find_font()) return missing_font();
  return std::nullopt;
}

std::optional<std::string> write_pdf_printout(const std::vector<PrintedPage>& pages,
                                              const std::string& title, int fd) {
  Pattern font = find_font();
  if (!font) return missing_font();
  PdfTarget target{fd};
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(write_to_fd, &target, kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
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
  if (pages.empty()) {
    cairo_show_page(cr);
  } else {
    for (const PrintedPage& page : pages) draw_page(cr, page, extents.ascent, extents.descent);
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_font_face_destroy(face);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status == CAIRO_STATUS_WRITE_ERROR) return std::string("cannot write the PDF: ") + std::strerror(target.error);
  if (status != CAIRO_STATUS_SUCCESS) return std::string("cannot draw the PDF: ") + cairo_status_to_string(status);
  return std::nullopt;
}

}  // namespace pq
