/*
 * Reads enough of the opened file to tell its kind, then gives the file and those bytes to the
 * matching decoder, which feeds the caller's rows. The bytes go along because a pipe cannot be
 * rewound to give them again.
 */
#include "convert/picture.h"

#include <png.h>

#include <cmath>

#include "convert/input_file.h"
#include "convert/picture_decoders.h"

namespace pq {

float linear_of_srgb(float encoded) {
  return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

std::optional<ConvertError> refused_size(const std::string& path, long long width, long long height) {
  // 40,000 x 40,000 is refused for its 1.6 billion pixels though each side passes. The product is
  // reached only when neither side is over its limit, so it cannot overflow.
  if (width > kLargestPictureSide || height > kLargestPictureSide || width * height > kLargestPicturePixels) {
    return ConvertError{shown_path(path) + ": the picture of " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels is too large (at most " +
                        std::to_string(kLargestPicturePixels) + " pixels, " +
                        std::to_string(kLargestPictureSide) + " a side)"};
  }
  return std::nullopt;
}

std::optional<ConvertError> read_picture(const std::string& path, PictureRows& rows) {
  std::optional<InputFile> file;
  if (std::optional<ConvertError> refused = InputFile::open(path, &file)) return refused;
  // Eight bytes tell a PNG; three a JPEG. A pipe may give them in pieces.
  std::string head(8, '\0');
  size_t got = 0;
  while (got < head.size()) {
    const size_t more = file->read(head.data() + got, head.size() - got);
    if (more == 0) break;
    got += more;
  }
  // A failed read stops the loop as the end does; asked later, it would be told as a wrong kind of
  // file.
  if (file->failed()) return file->failure();
  head.resize(got);
  const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
  if (got == 8 && png_sig_cmp(bytes, 0, 8) == 0) return read_png_rows(*file, head, rows);
  if (got >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return read_jpeg_rows(*file, head, rows);
  return ConvertError{shown_path(path) + ": neither a PNG nor a JPEG image"};
}

}  // namespace pq
