/*
 * Draws a poster as a PNG of one bit a pixel, each block a rectangle of equal pixels. The size is
 * checked and the target opened before libpng starts; its output then passes through write_bytes
 * to the target as it is made. Failures come back in two ways, an errno kept from the target or a
 * message from libpng, and both end in the jump back to encode.
 */
#include "convert/poster_png.h"

#include <png.h>

#include <csetjmp>
#include <memory>
#include <system_error>
#include <vector>

#include "convert/input_file.h"
#include "convert/output_target.h"

namespace pq {
namespace {

// All that libpng's longjmp must find intact lives here, in the caller of the encoding.
struct PngWriting {
  // Borrowed: write_poster_png owns the target and keeps it until libpng's structs are destroyed.
  OutputTarget* target = nullptr;
  int host_errno = 0;  // the target refused
  std::string failure;
  std::vector<png_byte> row;
};

void on_error(png_structp png, png_const_charp message) {
  // Copied before the jump, since the message may not outlive it. libpng requires that this
  // handler never return.
  static_cast<PngWriting*>(png_get_error_ptr(png))->failure = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void write_bytes(png_structp png, png_bytep bytes, size_t count) {
  auto& writing = *static_cast<PngWriting*>(png_get_io_ptr(png));
  try {
    writing.target->write(reinterpret_cast<const char*>(bytes), count);
  } catch (const std::system_error& failure) {
    // The exception may not travel through libpng's C code, so its errno is kept and png_error
    // called once the handler is left, when the jump skips no cleanup of the exception.
    writing.host_errno = failure.code().value();
  }
  if (writing.host_errno != 0) png_error(png, "the target refused the bytes");
}

// Given although empty: without one libpng would flush the io pointer as a FILE.
void flush_bytes(png_structp) {}

// One pixel row of poster row `row`: each block `block.width` bits, white 1.
void pack_row(const Poster& poster, int row, BlockSize block, std::vector<png_byte>& packed) {
  // The same buffer serves each row, and below bits are only set, so old white would stay.
  std::fill(packed.begin(), packed.end(), png_byte{0});
  const int width = poster.columns * block.width;
  for (int x = 0; x < width; ++x) {
    // With blocks 3 wide, pixel 10 belongs to column 3 and is bit 0x20 of byte 1, the leftmost
    // pixel being the highest bit.
    if (poster.at(x / block.width, row)) packed[static_cast<size_t>(x) / 8] |= static_cast<png_byte>(0x80 >> (x % 8));
  }
}

// libpng reports its failures with longjmp: nothing here may need a destructor.
bool encode(png_structp png, png_infop info, const Poster& poster, BlockSize block, PngWriting& writing) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, &writing, write_bytes, flush_bytes);
  const auto width = static_cast<png_uint_32>(poster.columns * block.width);
  const auto height = static_cast<png_uint_32>(poster.rows * block.height);
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rounded up to whole bytes: 399 pixels take 50.
  writing.row.resize((width + 7) / 8);
  for (int row = 0; row < poster.rows; ++row) {
    pack_row(poster, row, block, writing.row);
    for (int line = 0; line < block.height; ++line) png_write_row(png, writing.row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<ConvertError> write_poster_png(const Poster& poster, BlockSize block, const std::string& path) {
  // Widened before multiplying, so that the check sees the true size.
  const long long width = static_cast<long long>(poster.columns) * block.width;
  const long long height = static_cast<long long>(poster.rows) * block.height;
  if (width > kLargestPngSide || height > kLargestPngSide) {
    return ConvertError{"a poster of " + std::to_string(poster.columns) + " x " + std::to_string(poster.rows) +
                        " blocks at that block size is too large a picture"};
  }
  auto placed = place_of_target(path);
  if (auto* refused = std::get_if<ConvertError>(&placed)) return *refused;
  PngWriting writing;
  std::unique_ptr<OutputTarget> target;
  try {
    target = open_target(std::get<TargetPlace>(placed));
  } catch (const std::system_error& failure) {
    return write_failure(path, failure.code().value());
  }
  writing.target = target.get();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, on_error, on_warning);
  if (png == nullptr) return ConvertError{shown_path(path) + ": libpng cannot start"};
  png_infop info = png_create_info_struct(png);
  const bool encoded = info != nullptr && encode(png, info, poster, block, writing);
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  // Asked first, as libpng's own message would say only that the target refused.
  if (writing.host_errno != 0) return write_failure(path, writing.host_errno);
  if (!encoded) return ConvertError{shown_path(path) + ": the PNG cannot be made: " + writing.failure};
  try {
    // Reached only with a whole PNG; any earlier return leaves the old file in place.
    target->finish();
  } catch (const std::system_error& failure) {
    return write_failure(path, failure.code().value());
  }
  return std::nullopt;
}

}  // namespace pq
