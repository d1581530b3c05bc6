#include "convert/picture.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <cstddef>
#include <jpeglib.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <fstream>
#include <memory>

namespace pq {
namespace {

enum class ImageKind { png, jpeg, other };

ImageKind kind_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[8] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  if (in.gcount() == 8 && png_sig_cmp(head, 0, 8) == 0) return ImageKind::png;
  if (in.gcount() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ImageKind::jpeg;
  return ImageKind::other;
}

bool too_large(long long width, long long height) { return width * height > kLargestPicturePixels; }

// libpng's own conversion gives linear light with the colour channels already multiplied by
// alpha, which is the picture laid over black.
std::variant<Picture, ConvertError> read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return ConvertError{path + ": not a readable PNG image: " + image.message};
  }
  if (too_large(image.width, image.height)) {
    png_image_free(&image);
    return ConvertError{path + ": the picture is too large"};
  }
  image.format = PNG_FORMAT_LINEAR_Y_ALPHA;
  std::vector<png_uint_16> samples(PNG_IMAGE_SIZE(image) / sizeof(png_uint_16));
  if (png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr) == 0) {
    std::string message = image.message;
    png_image_free(&image);
    return ConvertError{path + ": the PNG image is damaged: " + message};
  }
  Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  picture.light.resize(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < picture.light.size(); ++i) picture.light[i] = samples[2 * i] / 65535.0f;
  return picture;
}

float linear_of_srgb(float encoded) {
  return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

void jpeg_failed(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  info->err->format_message(info, failure->message);
  std::longjmp(failure->back, 1);
}

enum class JpegResult { read, damaged, too_large };

// libjpeg reports its failures with longjmp: nothing here may need a destructor, and whatever the
// jump must find intact lives in the caller.
JpegResult decode_jpeg(FILE* file, jpeg_decompress_struct* info, JpegFailure* failure,
                       Picture* picture, std::vector<JSAMPLE>* row) {
  if (setjmp(failure->back) != 0) return JpegResult::damaged;
  jpeg_create_decompress(info);
  jpeg_stdio_src(info, file);
  jpeg_read_header(info, TRUE);
  if (too_large(info->image_width, info->image_height)) return JpegResult::too_large;
  info->out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(info);
  picture->width = static_cast<int>(info->output_width);
  picture->height = static_cast<int>(info->output_height);
  picture->light.resize(static_cast<size_t>(picture->width) * picture->height);
  row->resize(info->output_width);
  std::array<float, 256> linear{};
  for (int value = 0; value < 256; ++value) linear[value] = linear_of_srgb(value / 255.0f);
  while (info->output_scanline < info->output_height) {
    JSAMPROW rows[] = {row->data()};
    const size_t y = info->output_scanline;
    jpeg_read_scanlines(info, rows, 1);
    for (size_t x = 0; x < row->size(); ++x) picture->light[y * row->size() + x] = linear[(*row)[x]];
  }
  jpeg_finish_decompress(info);
  return JpegResult::read;
}

std::variant<Picture, ConvertError> read_jpeg(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return ConvertError{path + ": cannot be read"};
  jpeg_decompress_struct info{};
  JpegFailure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_failed;
  Picture picture;
  std::vector<JSAMPLE> row;
  const JpegResult result = decode_jpeg(file.get(), &info, &failure, &picture, &row);
  jpeg_destroy_decompress(&info);
  switch (result) {
    case JpegResult::read: return picture;
    case JpegResult::too_large: return ConvertError{path + ": the picture is too large"};
    case JpegResult::damaged: break;
  }
  return ConvertError{path + ": the JPEG image cannot be read: " + failure.message};
}

}  // namespace

std::variant<Picture, ConvertError> read_picture(const std::string& path) {
  std::ifstream probe(path, std::ios::binary);
  if (!probe) return ConvertError{path + ": cannot be read"};
  switch (kind_of(path)) {
    case ImageKind::png: return read_png(path);
    case ImageKind::jpeg: return read_jpeg(path);
    case ImageKind::other: break;
  }
  return ConvertError{path + ": neither a PNG nor a JPEG image"};
}

}  // namespace pq
