// PNG pictures through libpng's row reading: one row in memory at a time, and an interlaced
// picture pass by pass, each pass's pixels where they belong.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "convert/picture_decoders.h"

namespace pq {
namespace {

// Messages libpng gives while it reads the pixels that say only that more data followed than the
// picture needed: nothing of the picture is lost.
bool only_extra_data(const char* message) {
  for (const char* extra : {"Too much image data", "Extra compressed data", "Too many IDATs found"}) {
    if (std::strstr(message, extra) != nullptr) return true;
  }
  return false;
}

// All that libpng's longjmp must find intact lives here, in the caller of the decoding.
struct PngReading {
  InputFile* file = nullptr;
  std::string head;
  size_t head_taken = 0;
  PictureRows* rows = nullptr;
  std::string failure;       // libpng's reason for giving up
  std::string lost;          // a warning while the pixels were read: some of them are missing
  bool reading_pixels = false;
  bool read_failed = false;  // the host refused; the file says why
  std::optional<ConvertError> refusal;
  std::vector<png_byte> packed;
  std::vector<float> light, cover;
  std::vector<float> to_linear;  // sample value to light
};

PngReading& reading_of(png_structp png) { return *static_cast<PngReading*>(png_get_error_ptr(png)); }

void on_error(png_structp png, png_const_charp message) {
  reading_of(png).failure = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp png, png_const_charp message) {
  PngReading& reading = reading_of(png);
  if (reading.reading_pixels && reading.lost.empty() && !only_extra_data(message)) reading.lost = message;
}

void read_bytes(png_structp png, png_bytep bytes, size_t count) {
  auto& reading = *static_cast<PngReading*>(png_get_io_ptr(png));
  while (count > 0) {
    size_t got = 0;
    if (reading.head_taken < reading.head.size()) {
      got = std::min(count, reading.head.size() - reading.head_taken);
      std::memcpy(bytes, reading.head.data() + reading.head_taken, got);
      reading.head_taken += got;
    } else {
      got = reading.file->read(bytes, count);
    }
    if (got == 0) {
      reading.read_failed = reading.file->failed();
      png_error(png, "the file ends before the picture does");
    }
    bytes += got;
    count -= got;
  }
}

// The file's own gamma when it states one and no sRGB chunk, else sRGB's curve.
void make_light_table(png_structp png, png_infop info, int bit_depth, PngReading& reading) {
  const int largest = (1 << bit_depth) - 1;
  double file_gamma = 0;
  const bool own_gamma = png_get_valid(png, info, PNG_INFO_sRGB) == 0 &&
                         png_get_gAMA(png, info, &file_gamma) != 0 && file_gamma > 0;
  reading.to_linear.resize(static_cast<size_t>(largest) + 1);
  for (int value = 0; value <= largest; ++value) {
    const double encoded = static_cast<double>(value) / largest;
    reading.to_linear[static_cast<size_t>(value)] =
        own_gamma ? static_cast<float>(std::pow(encoded, 1.0 / file_gamma)) : linear_of_srgb(static_cast<float>(encoded));
  }
}

// One row of samples (grey, grey and alpha, RGB or RGBA; 8 or 16 bits) into light and cover.
void convert_row(const PngReading& reading, int channels, int bit_depth, int count, float* light, float* cover) {
  const png_byte* samples = reading.packed.data();
  const float largest = bit_depth == 16 ? 65535.0f : 255.0f;
  auto sample = [&](int index) -> unsigned {
    return bit_depth == 16 ? (unsigned{samples[2 * index]} << 8) | samples[2 * index + 1] : samples[index];
  };
  const bool has_alpha = channels == 2 || channels == 4;
  for (int x = 0; x < count; ++x) {
    const int at = x * channels;
    float y = 0;
    if (channels <= 2) {
      y = reading.to_linear[sample(at)];
    } else {
      y = luminance(reading.to_linear[sample(at)], reading.to_linear[sample(at + 1)], reading.to_linear[sample(at + 2)]);
    }
    const float alpha = has_alpha ? static_cast<float>(sample(at + channels - 1)) / largest : 1.0f;
    light[x] = y * alpha;
    cover[x] = alpha;
  }
}

// The size checked before any pixel is decoded. Apart from decode_png, whose frame a longjmp
// returns to, so that what it builds is gone before any jump.
bool accepted(PngReading& reading, png_uint_32 width, png_uint_32 height) {
  if ((reading.refusal = refused_size(reading.file->path(), width, height))) return false;
  auto wanted = reading.rows->begin(static_cast<int>(width), static_cast<int>(height));
  if (auto* refused = std::get_if<ConvertError>(&wanted)) reading.refusal = *refused;
  return !reading.refusal;
}

// libpng reports its failures with longjmp: nothing here may need a destructor.
bool decode_png(png_structp png, png_infop info, PngReading& reading) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, &reading, read_bytes);
  // Only the pixels and what gives their colour count: text, profiles and the rest are passed
  // over unread (their CRC still checked), so that a compressed text chunk costs nothing.
  static const png_byte kPassedOver[] = "tEXt\0zTXt\0iTXt\0iCCP\0eXIf\0sPLT\0hIST\0pCAL\0sCAL\0tIME\0"
                                        "pHYs\0oFFs\0sBIT\0bKGD\0cHRM";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPassedOver, static_cast<int>(sizeof kPassedOver / 5));
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!accepted(reading, width, height)) return false;
  // A palette becomes its colours, grey of 1, 2 or 4 bits 8 bits, a transparent colour an alpha.
  png_set_expand(png);
  const int interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  make_light_table(png, info, bit_depth, reading);
  reading.packed.resize(png_get_rowbytes(png, info));
  reading.light.resize(width);
  reading.cover.resize(width);
  reading.rows->start_rows(static_cast<int>(width), static_cast<int>(height));
  reading.reading_pixels = true;
  const int passes = interlaced ? 7 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    if (columns == 0 || rows == 0) continue;
    for (png_uint_32 row = 0; row < rows; ++row) {
      png_read_row(png, reading.packed.data(), nullptr);
      convert_row(reading, channels, bit_depth, static_cast<int>(columns), reading.light.data(), reading.cover.data());
      PixelRow pixels;
      pixels.y = static_cast<int>(interlaced ? PNG_ROW_FROM_PASS_ROW(row, pass) : row);
      pixels.first_x = interlaced ? PNG_PASS_START_COL(pass) : 0;
      pixels.step = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
      pixels.count = static_cast<int>(columns);
      pixels.light = reading.light.data();
      pixels.cover = reading.cover.data();
      reading.rows->add_row(pixels);
    }
  }
  // The rest of the file up to its end, so that a cut or damaged end is found too; a warning
  // there is of chunks after the pixels, which lose none of them.
  reading.reading_pixels = false;
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

std::optional<ConvertError> read_png_rows(InputFile& file, const std::string& head, PictureRows& rows) {
  PngReading reading;
  reading.file = &file;
  reading.head = head;
  reading.rows = &rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, on_error, on_warning);
  if (png == nullptr) return ConvertError{shown_path(file.path()) + ": libpng cannot start"};
  png_infop info = png_create_info_struct(png);
  const bool decoded = info != nullptr && decode_png(png, info, reading);
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  if (reading.refusal) return reading.refusal;
  if (reading.read_failed) return file.failure();
  const std::string name = shown_path(file.path());
  if (!decoded) return ConvertError{name + ": the PNG image is damaged: " + reading.failure};
  if (!reading.lost.empty()) return ConvertError{name + ": the PNG image is damaged: " + reading.lost};
  return std::nullopt;
}

}  // namespace pq
