#include "monitor/headless/screen_dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <system_error>

#include "monitor/screen_cells.h"
#include "monitor/typed_text.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

constexpr char32_t kNoGlyph = 0x00A4;  // "¤"

char32_t character_of_cell(const VideoState& video, int row, int column) {
  const CellContent cell = cell_content(video, row, column);
  switch (cell.shows) {
    case CellShows::blank: return U' ';
    case CellShows::character: return character_of_code(cell.code);
    case CellShows::pixels: return kNoGlyph;
  }
  return kNoGlyph;
}

const char* mode_name(VideoMode mode) {
  switch (mode) {
    case VideoMode::graphics320: return "1";
    case VideoMode::graphics640: return "2";
    default: return "text";
  }
}

// Written through the descriptor, so that a failure comes with the host's reason. A dump of
// the same name from an earlier run is written over in place and then cut to its new length,
// not truncated to nothing first: ext4 flushes a file that was truncated to nothing at its
// close (for the programs that replace a file that way), and that write-out would cost every
// run into a dump folder used before a good part of a millisecond.
bool write_file(const fs::path& path, const std::string& contents, std::string* error) {
  auto failed = [&](int reason) {
    if (error) *error = "cannot write " + path.string() + ": " + std::strerror(reason);
    return false;
  };
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return failed(errno);
  struct stat status {};
  // Only a plain file can be cut; a FIFO or a device given for a dump is just written to.
  const bool plain_file = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  size_t written = 0;
  int reason = 0;
  while (written < contents.size()) {
    ssize_t put = write(fd, contents.data() + written, contents.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      reason = errno;
      break;
    }
    written += static_cast<size_t>(put);
  }
  // What an earlier, longer dump had beyond this one goes, also after a failed write, which
  // leaves only what it wrote.
  if (plain_file && static_cast<off_t>(written) < status.st_size &&
      ftruncate(fd, static_cast<off_t>(written)) != 0 && reason == 0) {
    reason = errno;
  }
  if (reason != 0) {
    close(fd);
    return failed(reason);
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
      append_utf8(out, character_of_cell(video, row, column));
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
  if (is_graphics_mode(machine.video.mode)) {
    if (!write_file(picture, dump_pbm(machine), error)) return false;
  } else {
    std::error_code ignored;
    fs::remove(picture, ignored);
  }
  return write_file(folder / (name + ".info"), dump_info(machine), error);
}

}  // namespace pq
