#pragma once
// A picture read from an image file row by row, as the light of each pixel: linear (not the
// file's gamma-encoded values), 0 black to 1 white, and how much of it covers (its alpha). The
// rows go to whoever takes them as they are decoded, so no picture is ever held whole.

#include <optional>
#include <string>
#include <variant>

#include "convert/convert_error.h"

namespace pq {

// Pixels first_x, first_x + step, ... of row y: `light` already multiplied by `cover`. A null
// `cover` is a row that covers wholly.
struct PixelRow {
  int y = 0;
  int first_x = 0;
  int step = 1;
  int count = 0;
  const float* light = nullptr;
  const float* cover = nullptr;
};

// What the rows end in: a grid of so many cells. With `exact`, every pixel counts as it is;
// otherwise a decoder may deliver the picture smaller where that loses nothing the grid shows
// (a JPEG decoded at 1/2 to 1/8 of its size, at least twice the grid's size).
struct RowsWanted {
  int columns = 0;
  int rows = 0;
  bool exact = false;
};

class PictureRows {
 public:
  virtual ~PictureRows() = default;
  // The picture's size as its file states it, before anything is decoded; an error refuses it.
  virtual std::variant<RowsWanted, ConvertError> begin(int width, int height) = 0;
  // The size the rows come at, which may be smaller than the file's.
  virtual void start_rows(int width, int height) = 0;
  // Every pixel comes in exactly one row.
  virtual void add_row(const PixelRow& row) = 0;
};

// Pictures of more sides or pixels than these are refused before they are decoded: the time
// a conversion takes grows with the pixels, though its memory does not.
inline constexpr long long kLargestPicturePixels = 1'000'000'000;
inline constexpr int kLargestPictureSide = 1'000'000;

// PNG or JPEG, told apart by their first bytes, not by the name; "-" is standard input. A picture
// whose data is cut short or damaged is an error, whatever rows came before.
std::optional<ConvertError> read_picture(const std::string& path, PictureRows& rows);

}  // namespace pq
