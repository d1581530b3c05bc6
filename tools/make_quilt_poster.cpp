// Draws the sample BEDQUILT.PIC: a whole canvas (133 x 200 blocks) of quilt patches, two designs
// in a checkerboard (the Ohio star and the pinwheel), white sashing between the patches and a
// checkered border.
//
//   make_quilt_poster OUTPUT.PIC

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "convert/poster.h"

namespace {

// 7 patches across and 12 down, each 19 x 16 blocks with its seam: on the screen a block is 1.2
// times as tall as wide, so a patch looks square. The 8 rows left over are the border's.
constexpr int kPatchWidth = 19;
constexpr int kPatchHeight = 16;
constexpr int kPatchesDown = 12;
constexpr int kBorder = (pq::kPosterRows - kPatchesDown * kPatchHeight) / 2;

// (u, v) from -1 to 1 across a patch's inside. The Ohio star: a square in the middle, a point
// on each side, black corners.
bool star_patch(double u, double v) {
  constexpr double kThird = 1.0 / 3;
  const double au = std::abs(u), av = std::abs(v);
  if (au < kThird && av < kThird) return au + av > 0.2;  // the middle square, a dark eye
  // A point: as wide as the middle at its foot, nothing at the patch's edge.
  if (au < kThird) return au < kThird * (1 - av) / (1 - kThird);
  if (av < kThird) return av < kThird * (1 - au) / (1 - kThird);
  return false;
}

// The pinwheel: four triangles turning about the middle.
bool pinwheel_patch(double u, double v) {
  const bool same_signs = (u > 0) == (v > 0);
  return same_signs ? std::abs(u) > std::abs(v) : std::abs(v) > std::abs(u);
}

bool white_at(int column, int row) {
  if (row < kBorder || row >= pq::kPosterRows - kBorder) return (row / 2 + column / 2) % 2 == 0;
  const int y = row - kBorder;
  const int patch_column = column / kPatchWidth, patch_row = y / kPatchHeight;
  const int inside_x = column % kPatchWidth, inside_y = y % kPatchHeight;
  // The sashing: the last column and row of every patch are a white seam.
  if (inside_x == kPatchWidth - 1 || inside_y == kPatchHeight - 1) return true;
  const double u = (inside_x + 0.5) / (kPatchWidth - 1) * 2 - 1;
  const double v = (inside_y + 0.5) / (kPatchHeight - 1) * 2 - 1;
  return (patch_column + patch_row) % 2 == 0 ? star_patch(u, v) : pinwheel_patch(u, v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_quilt_poster OUTPUT.PIC\n");
    return 2;
  }
  pq::Poster poster;
  poster.columns = pq::kPosterColumns;
  poster.rows = pq::kPosterRows;
  poster.white.assign(static_cast<size_t>(poster.columns) * poster.rows, false);
  for (int row = 0; row < poster.rows; ++row) {
    for (int column = 0; column < poster.columns; ++column) {
      poster.white[static_cast<size_t>(row) * poster.columns + column] = white_at(column, row);
    }
  }
  if (std::optional<pq::ConvertError> error = pq::write_poster_file(poster, argv[1])) {
    std::fprintf(stderr, "make_quilt_poster: %s\n", error->message.c_str());
    return 1;
  }
  return 0;
}
