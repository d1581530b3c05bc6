/*
 * Turns the command line into a Command, runs one of two conversions and maps the outcome to an
 * exit status. A request for help is answered first; then read_command either fills the Command or
 * returns a problem, which is printed with the usage. to_poster and to_png rely on its checks and
 * index both files without looking. Each reads its input to the end before it writes, and stops at
 * the first ConvertError.
 */
#include "convert/convert_command.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "convert/halftone.h"
#include "convert/poster.h"
#include "convert/poster_png.h"

namespace pq {
namespace {

constexpr int kUsageStatus = 2;
constexpr int kLargestBlockSide = 64;

const char* const kUsage = R"(Usage: pixelquilter-convert to-poster IMAGE POSTER [--blocks WxH]
                                   [--background white|black] [--any-name]
       pixelquilter-convert to-png POSTER PNG [--block WxH]

to-poster  makes a PNG or JPEG picture into a poster file that PQEDIT loads and PQSHOW shows:
           scaled to fit 133 x 200 blocks with the shape of the screen's pixels, in black
           and white with error diffusion. --blocks WxH reads the picture as blocks of W x H
           pixels instead, one poster block each (a PNG that to-png made). Transparent parts
           show the background that keeps the picture visible: white under a dark picture,
           black under a light one, or the one --background names. A poster name the suite's
           drive cannot show (no 8+3 name such as PHOTO.PIC) is refused unless --any-name.
to-png     makes a poster file into a PNG of its blocks, each W x H pixels (--block, 5x6 by
           default: the shape of a block on the screen; N alone is N x N).

"-" reads standard input or writes standard output. A file written is replaced only once the
new one is whole, so a failure leaves what was there before; a device or a FIFO is written
straight through, a folder refused. Exit status: 0 done, 1 the conversion failed, 2 a wrong
command line.
)";

int usage_error(const std::string& message) {
  std::fprintf(stderr, "pixelquilter-convert: %s\n%s", message.c_str(), kUsage);
  return kUsageStatus;
}

int failed(const ConvertError& error) {
  std::fprintf(stderr, "pixelquilter-convert: %s\n", error.message.c_str());
  return 1;
}

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "5a" fails the end check, while an empty text or one too large for an int fails to parse. "0"
// and "65" parse but lie outside 1 to 64.
std::optional<int> side_of(std::string_view text) {
  int value = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || value < 1 || value > kLargestBlockSide) {
    return std::nullopt;
  }
  return value;
}

// "5x6", or "4" for 4 x 4.
std::optional<BlockSize> block_size_of(const std::string& text) {
  const size_t by = text.find('x');
  if (by == std::string::npos) {
    std::optional<int> side = side_of(text);
    if (!side) return std::nullopt;
    return BlockSize{*side, *side};
  }
  // The split is at the first x, so "5x6x7" leaves "6x7" for the height, which side_of refuses.
  // "5x" and "x6" fail on their empty half.
  std::optional<int> width = side_of(std::string_view(text).substr(0, by));
  std::optional<int> height = side_of(std::string_view(text).substr(by + 1));
  if (!width || !height) return std::nullopt;
  return BlockSize{*width, *height};
}

// An empty action means that no action word was seen. An absent block or background leaves the
// choice to the conversion.
struct Command {
  std::string action;
  std::vector<std::string> files;
  std::optional<BlockSize> block;
  std::optional<Background> background;
  bool any_name = false;
};

std::optional<Background> background_of(const std::string& text) {
  if (text == "white") return Background::white;
  if (text == "black") return Background::black;
  return std::nullopt;
}

// Gives the first problem found, or nothing when the command can run; after a problem the Command
// may be half filled. Options may stand before, between or after the names. The first word without
// two leading dashes is the action and later ones are files, so "-" after the action counts as a
// file.
std::optional<std::string> read_command(const std::vector<std::string>& arguments, Command* command) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--block" || argument == "--blocks") {
      if (i + 1 >= arguments.size()) return argument + " needs a size WxH";
      // Moving i on takes the value out of the loop's sight, and the message below then quotes
      // that value. `argument` still names the option.
      command->block = block_size_of(arguments[++i]);
      if (!command->block) {
        return argument + " needs a size WxH (or N) of 1 to " + std::to_string(kLargestBlockSide) +
               " pixels a side, not \"" + arguments[i] + "\"";
      }
    } else if (argument == "--background") {
      if (i + 1 < arguments.size()) command->background = background_of(arguments[++i]);
      if (!command->background) return "--background needs white or black";
    } else if (argument == "--any-name") {
      command->any_name = true;
    } else if (argument.starts_with("--")) {
      return "unknown option " + argument;
    } else if (command->action.empty()) {
      command->action = argument;
    } else {
      command->files.push_back(argument);
    }
  }
  // What depends on the action waits until the loop is done, since options may come before it.
  if (command->action != "to-poster" && command->action != "to-png") {
    return command->action.empty() ? "say what to do: to-poster or to-png"
                                   : "\"" + command->action + "\" is neither to-poster nor to-png";
  }
  if (command->files.size() != 2) return command->action + " takes two files, what to read and what to write";
  if (command->action == "to-png" && (command->background || command->any_name)) {
    return std::string(command->background ? "--background" : "--any-name") + " is for to-poster";
  }
  return std::nullopt;
}

int to_poster(const Command& command) {
  // Without a block size the picture is scaled to fit; without a background the ground is chosen
  // from the picture's own light.
  auto poster = poster_of_picture(command.files[0], PictureOptions{command.block, command.background});
  if (auto* error = std::get_if<ConvertError>(&poster)) return failed(*error);
  const PosterWriting writing{command.any_name};
  if (std::optional<ConvertError> error = write_poster_file(std::get<Poster>(poster), command.files[1], writing)) {
    return failed(*error);
  }
  return 0;
}

int to_png(const Command& command) {
  const BlockSize block = command.block.value_or(kDefaultBlockSize);
  // The block must be settled first, because the limit depends on its height. The division rounds
  // down, so the limit times the height stays within kLargestPngSide. The height is never 0:
  // side_of refuses it, and the default is 6.
  auto poster = read_poster_file(command.files[0], kLargestPngSide / block.height);
  if (auto* error = std::get_if<ConvertError>(&poster)) return failed(*error);
  if (std::optional<ConvertError> error = write_poster_png(std::get<Poster>(poster), block, command.files[1])) {
    return failed(*error);
  }
  return 0;
}

}  // namespace

int run_convert_command(const std::vector<std::string>& arguments) {
  // Every argument is searched before any is parsed, so help wins over a mistake elsewhere in the
  // line, even where it stands in the place of a file name or an option's value.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  Command command;
  if (std::optional<std::string> problem = read_command(arguments, &command)) return usage_error(*problem);
  // read_command lets just the two actions through, so whatever is not to-poster is to-png.
  return command.action == "to-poster" ? to_poster(command) : to_png(command);
}

}  // namespace pq
