// JPEG pictures through libjpeg's scanlines: one row in memory at a time (a progressive JPEG's
// coefficients are libjpeg's own, within kJpegMemory), scaled down in the decoder where the
// poster's blocks are so few that the full size adds nothing.
//
// jpeglib.h needs FILE and size_t declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "convert/picture_decoders.h"

namespace pq {
namespace {

// What libjpeg may take for one picture; a progressive JPEG past it is refused with its reason.
constexpr long kJpegMemory = 512L << 20;
constexpr size_t kReadSize = 64 * 1024;

// libjpeg's warnings that mean picture data is missing or wrong: it goes on with grey or with
// what it guessed, so the picture would come out damaged without a word.
bool loses_picture_data(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_TOO_MUCH_DATA:
      return true;
    default:
      return false;
  }
}

// All that libjpeg's longjmp must find intact lives here, in the caller of the decoding.
struct JpegReading {
  jpeg_error_mgr errors{};
  std::jmp_buf back{};
  char message[JMSG_LENGTH_MAX] = {};
  jpeg_source_mgr source{};
  InputFile* file = nullptr;
  std::string head;
  bool head_given = false;
  bool read_failed = false;
  bool lost_data = false;  // a warning, not an error, gave up: the file is damaged
  PictureRows* rows = nullptr;
  std::optional<ConvertError> refusal;
  std::vector<JOCTET> buffer;
  std::vector<JSAMPLE> samples;
  std::vector<float> light;
  std::array<float, 256> to_linear{};
};

JpegReading& reading_of(j_common_ptr info) { return *static_cast<JpegReading*>(info->client_data); }
JpegReading& reading_of(j_decompress_ptr info) { return *static_cast<JpegReading*>(info->client_data); }

void on_error(j_common_ptr info) {
  JpegReading& reading = reading_of(info);
  info->err->format_message(info, reading.message);
  std::longjmp(reading.back, 1);
}

// Level -1 is a warning; the others are traces, which say nothing of the picture.
void on_message(j_common_ptr info, int level) {
  if (level < 0 && loses_picture_data(info->err->msg_code)) {
    reading_of(info).lost_data = true;
    on_error(info);
  }
}

void start_source(j_decompress_ptr) {}

boolean fill_source(j_decompress_ptr info) {
  JpegReading& reading = reading_of(info);
  size_t got = 0;
  if (!reading.head_given) {
    reading.head_given = true;
    got = reading.head.size();
    std::memcpy(reading.buffer.data(), reading.head.data(), got);
  } else {
    got = reading.file->read(reading.buffer.data(), reading.buffer.size());
  }
  if (got == 0) {
    if (reading.file->failed()) {
      reading.read_failed = true;
      ERREXIT(info, JERR_FILE_READ);
    }
    // libjpeg's own answer to a file cut short: an end marker, and the warning that says so.
    WARNMS(info, JWRN_JPEG_EOF);
    reading.buffer[0] = 0xFF;
    reading.buffer[1] = JPEG_EOI;
    got = 2;
  }
  info->src->next_input_byte = reading.buffer.data();
  info->src->bytes_in_buffer = got;
  return TRUE;
}

void skip_source(j_decompress_ptr info, long count) {
  while (count > static_cast<long>(info->src->bytes_in_buffer)) {
    count -= static_cast<long>(info->src->bytes_in_buffer);
    fill_source(info);
  }
  if (count > 0) {
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= static_cast<size_t>(count);
  }
}

void end_source(j_decompress_ptr) {}

// The size checked before any pixel is decoded; apart from decode_jpeg, whose frame a longjmp
// returns to, so that what it builds is gone before any jump.
bool accepted(jpeg_decompress_struct* info, JpegReading& reading) {
  if ((reading.refusal = refused_size(reading.file->path(), info->image_width, info->image_height))) return false;
  auto wanted = reading.rows->begin(static_cast<int>(info->image_width), static_cast<int>(info->image_height));
  if (auto* refused = std::get_if<ConvertError>(&wanted)) {
    reading.refusal = *refused;
    return false;
  }
  const RowsWanted& grid = std::get<RowsWanted>(wanted);
  if (grid.exact) return true;
  // The smallest of 1/8, 1/4 and 1/2 that still gives twice the grid's cells each way.
  for (unsigned denominator : {8u, 4u, 2u}) {
    info->scale_num = 1;
    info->scale_denom = denominator;
    jpeg_calc_output_dimensions(info);
    if (info->output_width >= 2u * static_cast<unsigned>(grid.columns) &&
        info->output_height >= 2u * static_cast<unsigned>(grid.rows)) {
      return true;
    }
  }
  info->scale_denom = 1;
  return true;
}

// Colour as libjpeg gives it: grey as it is, CMYK and YCCK as CMYK, everything else as RGB.
J_COLOR_SPACE output_space(J_COLOR_SPACE stored) {
  switch (stored) {
    case JCS_GRAYSCALE: return JCS_GRAYSCALE;
    case JCS_CMYK:
    case JCS_YCCK: return JCS_CMYK;
    default: return JCS_RGB;
  }
}

// An Adobe CMYK JPEG holds its inks inverted (255 no ink), as most CMYK JPEGs are; without the
// Adobe marker 255 is full ink. The colour is the paper's light left by each ink and the black.
float light_of_cmyk(const JpegReading& reading, const JSAMPLE* inks, bool inverted) {
  auto left = [&](int ink) { return inverted ? inks[ink] : 255 - inks[ink]; };
  const int black = left(3);
  auto channel = [&](int ink) { return reading.to_linear[static_cast<size_t>(left(ink) * black / 255)]; };
  return luminance(channel(0), channel(1), channel(2));
}

void convert_row(JpegReading& reading, const jpeg_decompress_struct* info) {
  const int components = info->output_components;
  const bool inverted = info->saw_Adobe_marker != 0;
  for (JDIMENSION x = 0; x < info->output_width; ++x) {
    const JSAMPLE* pixel = reading.samples.data() + static_cast<size_t>(x) * components;
    float light = 0;
    if (components == 1) {
      light = reading.to_linear[pixel[0]];
    } else if (info->out_color_space == JCS_CMYK) {
      light = light_of_cmyk(reading, pixel, inverted);
    } else {
      light = luminance(reading.to_linear[pixel[0]], reading.to_linear[pixel[1]], reading.to_linear[pixel[2]]);
    }
    reading.light[x] = light;
  }
}

// libjpeg reports its failures with longjmp: nothing here may need a destructor.
bool decode_jpeg(jpeg_decompress_struct* info, JpegReading& reading) {
  if (setjmp(reading.back) != 0) return false;
  jpeg_create_decompress(info);
  info->mem->max_memory_to_use = kJpegMemory;
  info->src = &reading.source;
  jpeg_read_header(info, TRUE);
  info->out_color_space = output_space(info->jpeg_color_space);
  if (!accepted(info, reading)) return false;
  jpeg_start_decompress(info);
  reading.samples.resize(static_cast<size_t>(info->output_width) * info->output_components);
  reading.light.resize(info->output_width);
  reading.rows->start_rows(static_cast<int>(info->output_width), static_cast<int>(info->output_height));
  while (info->output_scanline < info->output_height) {
    JSAMPROW row[] = {reading.samples.data()};
    PixelRow pixels;
    pixels.y = static_cast<int>(info->output_scanline);
    if (jpeg_read_scanlines(info, row, 1) != 1) continue;
    convert_row(reading, info);
    pixels.count = static_cast<int>(info->output_width);
    pixels.light = reading.light.data();
    reading.rows->add_row(pixels);
  }
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

std::optional<ConvertError> read_jpeg_rows(InputFile& file, const std::string& head, PictureRows& rows) {
  JpegReading reading;
  reading.file = &file;
  reading.head = head;
  reading.rows = &rows;
  reading.buffer.resize(kReadSize);
  for (int value = 0; value < 256; ++value) reading.to_linear[static_cast<size_t>(value)] = linear_of_srgb(value / 255.0f);
  jpeg_decompress_struct info{};
  info.client_data = &reading;
  info.err = jpeg_std_error(&reading.errors);
  reading.errors.error_exit = on_error;
  reading.errors.emit_message = on_message;
  reading.source.init_source = start_source;
  reading.source.fill_input_buffer = fill_source;
  reading.source.skip_input_data = skip_source;
  reading.source.resync_to_restart = jpeg_resync_to_restart;
  reading.source.term_source = end_source;
  const bool decoded = decode_jpeg(&info, reading);
  jpeg_destroy_decompress(&info);
  if (reading.refusal) return reading.refusal;
  if (reading.read_failed) return file.failure();
  const std::string name = shown_path(file.path());
  if (!decoded && (reading.errors.msg_code == JERR_NO_BACKING_STORE || reading.errors.msg_code == JERR_OUT_OF_MEMORY)) {
    return ConvertError{name + ": the JPEG image needs more than " + std::to_string(kJpegMemory >> 20) +
                        " MB to decode (a progressive JPEG is held whole): " + reading.message};
  }
  if (!decoded && reading.lost_data) return ConvertError{name + ": the JPEG image is damaged: " + reading.message};
  if (!decoded) return ConvertError{name + ": the JPEG image cannot be decoded: " + reading.message};
  return std::nullopt;
}

}  // namespace pq
