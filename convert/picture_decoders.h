#pragma once
// The two decoders behind read_picture. Each takes the file with its first bytes already read
// (`head`, which told the kind) and gives its rows as they are decoded.

#include <optional>
#include <string>

#include "convert/input_file.h"
#include "convert/picture.h"

namespace pq {

std::optional<ConvertError> read_png_rows(InputFile& file, const std::string& head, PictureRows& rows);
std::optional<ConvertError> read_jpeg_rows(InputFile& file, const std::string& head, PictureRows& rows);

// Light from an sRGB-encoded value of 0 to 1.
float linear_of_srgb(float encoded);

// The light of a colour of linear red, green and blue (ITU-R BT.709, the primaries of sRGB).
inline float luminance(float red, float green, float blue) {
  return 0.2126f * red + 0.7152f * green + 0.0722f * blue;
}

// The size check both decoders make before decoding.
std::optional<ConvertError> refused_size(const std::string& path, long long width, long long height);

}  // namespace pq
