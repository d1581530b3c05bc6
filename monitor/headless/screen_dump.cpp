#include "monitor/headless/screen_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <system_error>
#include <unordered_map>

#include "machine/character_rom.h"
#include "machine/code_page_437.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

constexpr char32_t kNoGlyph = 0x00A4;  // "¤"

bool is_graphics(VideoMode mode) {
  return mode == VideoMode::graphics320 || mode == VideoMode::graphics640;
}

int text_width_of(VideoMode mode) {
  return mode == VideoMode::text40 || mode == VideoMode::graphics320 ? 40 : 80;
}

int pixel_width_of(VideoMode mode) { return mode == VideoMode::graphics320 ? 320 : 640; }

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Code 0 shows nothing; every other code its code page 437 character.
char32_t character_of(uint8_t code) { return code == 0 ? U' ' : unicode_of_cp437(code); }

using Glyph = uint64_t;  // the 8 rows of a cell, top row in the most significant byte

Glyph glyph_of_code(int code) {
  Glyph glyph = 0;
  for (int row = 0; row < 8; ++row) glyph = (glyph << 8) | kCharacterRom[code][row];
  return glyph;
}

// Each glyph of the character ROM with the lowest code that has it.
const std::unordered_map<Glyph, uint8_t>& codes_by_glyph() {
  static const std::unordered_map<Glyph, uint8_t> table = [] {
    std::unordered_map<Glyph, uint8_t> codes;
    for (int code = 255; code >= 0; --code) codes[glyph_of_code(code)] = static_cast<uint8_t>(code);
    return codes;
  }();
  return table;
}

Glyph glyph_of_cell(const VideoState& video, int row, int column) {
  Glyph glyph = 0;
  for (int y = row * 8; y < row * 8 + 8; ++y) {
    for (int x = column * 8; x < column * 8 + 8; ++x) {
      glyph = (glyph << 1) | (video.pixels[y][x] != 0 ? 1u : 0u);
    }
  }
  return glyph;
}

char32_t character_of_cell(const VideoState& video, int row, int column) {
  Glyph glyph = glyph_of_cell(video, row, column);
  if (glyph == 0) return U' ';
  const auto& codes = codes_by_glyph();
  auto found = codes.find(glyph);
  return found == codes.end() ? kNoGlyph : character_of(found->second);
}

const char* mode_name(VideoMode mode) {
  switch (mode) {
    case VideoMode::graphics320: return "1";
    case VideoMode::graphics640: return "2";
    default: return "text";
  }
}

// Written through the descriptor, so that a failure comes with the host's reason.
bool write_file(const fs::path& path, const std::string& contents, std::string* error) {
  auto failed = [&](int reason) {
    if (error) *error = "cannot write " + path.string() + ": " + std::strerror(reason);
    return false;
  };
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failed(errno);
  for (size_t written = 0; written < contents.size();) {
    ssize_t put = write(fd, contents.data() + written, contents.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      int reason = errno;
      close(fd);
      return failed(reason);
    }
    written += static_cast<size_t>(put);
  }
  if (close(fd) != 0) return failed(errno);
  return true;
}

}  // namespace

std::string dump_text(const MachineState& machine) {
  const VideoState& video = machine.video;
  int width = text_width_of(video.mode);
  std::string out;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < width; ++column) {
      append_utf8(out, is_graphics(video.mode) ? character_of_cell(video, row, column)
                                               : character_of(video.cells[row][column]));
    }
    out += '\n';
  }
  return out;
}

std::string dump_pbm(const MachineState& machine) {
  const VideoState& video = machine.video;
  int width = pixel_width_of(video.mode);
  std::string out = "P1\n" + std::to_string(width) + " " + std::to_string(kPixelRows) + "\n";
  out.reserve(out.size() + static_cast<size_t>((width + 1) * kPixelRows));
  for (int y = 0; y < kPixelRows; ++y) {
    for (int x = 0; x < width; ++x) out += video.pixels[y][x] != 0 ? '1' : '0';
    out += '\n';
  }
  return out;
}

std::string dump_info(const MachineState& machine) {
  const VideoState& video = machine.video;
  return std::string("mode=") + mode_name(video.mode) + "\n" +
         "width=" + std::to_string(text_width_of(video.mode)) + "\n" +
         "cursor=" + std::to_string(video.cursor_row) + "," + std::to_string(video.cursor_column) +
         "\n" + "beeps=" + std::to_string(machine.speaker.beeps) + "\n" +
         "refusals=" + std::to_string(machine.speaker.refusals) + "\n";
}

bool write_dump(const MachineState& machine, const fs::path& folder, const std::string& name,
                std::string* error) {
  if (!write_file(folder / (name + ".txt"), dump_text(machine), error)) return false;
  fs::path picture = folder / (name + ".pbm");
  if (is_graphics(machine.video.mode)) {
    if (!write_file(picture, dump_pbm(machine), error)) return false;
  } else {
    std::error_code ignored;
    fs::remove(picture, ignored);
  }
  return write_file(folder / (name + ".info"), dump_info(machine), error);
}

}  // namespace pq
