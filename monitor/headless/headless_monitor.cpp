#include "monitor/headless/headless_monitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "monitor/headless/screen_dump.h"
#include "monitor/headless/script_player.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// The whole script; empty when it cannot be read (a folder given for a file reads as nothing
// through a stream, so the descriptor's own read is used).
std::optional<std::string> read_script(const std::string& file) {
  int fd = file == "-" ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char block[4096];
  ssize_t got = 0;
  while ((got = read(fd, block, sizeof block)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(block, static_cast<size_t>(got));
  }
  if (fd != STDIN_FILENO) close(fd);
  if (got < 0) return std::nullopt;
  return text;
}

std::string place_text(const ScriptPlace& place) {
  return std::to_string(place.line) + ":" + std::to_string(place.column);
}

}  // namespace

std::optional<KeyScript> load_key_script(const std::string& file, std::string* error) {
  std::string shown = file == "-" ? "<stdin>" : file;
  std::optional<std::string> text = read_script(file);
  if (!text) {
    *error = shown + ": cannot read the key script";
    return std::nullopt;
  }
  auto parsed = parse_key_script(*text);
  if (auto* failure = std::get_if<KeyScriptError>(&parsed)) {
    *error = shown + ":" + place_text(failure->place) + ": " + failure->message;
    return std::nullopt;
  }
  return std::move(std::get<KeyScript>(parsed));
}

bool make_dump_folder(const fs::path& folder, std::string* error) {
  std::error_code failure;
  fs::create_directories(folder, failure);
  if (fs::is_directory(folder)) return true;
  *error = folder.string() + ": cannot make the dump folder";
  return false;
}

std::unique_ptr<Monitor> make_headless_monitor(const HeadlessSettings& settings,
                                               MachineState& machine, std::string* error) {
  KeyScript script;
  if (settings.keys_file) {
    std::optional<KeyScript> loaded = load_key_script(*settings.keys_file, error);
    if (!loaded) return nullptr;
    script = std::move(*loaded);
  }
  if (settings.dump_folder && !make_dump_folder(*settings.dump_folder, error)) return nullptr;
  return std::make_unique<HeadlessMonitor>(machine, std::move(script), settings.dump_folder,
                                           settings.timeout);
}

int HeadlessMonitor::watch(ProgramChain& chain) {
  ScriptPlayer player(machine_, script_, [&](const std::string& name) { take_dump(name); });
  auto deadline = ScriptPlayer::Clock::now() + timeout_;
  PlayEnd end = player.play([&] { return chain.ended().has_value(); }, deadline);
  take_dump("final");

  std::optional<ScriptPlace> left = player.stopped_at();
  switch (end) {
    case PlayEnd::played_out:
      chain.terminate();
      return 0;
    case PlayEnd::chain_ended:
      if (left) {
        std::fprintf(stderr, "pixelquilter: the programs ended before line %s of the key script\n",
                     place_text(*left).c_str());
      }
      return *chain.ended();
    case PlayEnd::timed_out: {
      std::string where = left ? "before line " + place_text(*left) + " of the key script"
                               : "at the end of the key script";
      std::fprintf(stderr, "pixelquilter: timed out after %lld ms, %s\n",
                   static_cast<long long>(timeout_.count()), where.c_str());
      chain.terminate();
      return kTimedOutStatus;
    }
  }
  return 1;
}

void HeadlessMonitor::take_dump(const std::string& name) {
  if (!dump_folder_) return;
  std::string error;
  if (!write_dump(machine_, *dump_folder_, name, &error)) {
    std::fprintf(stderr, "pixelquilter: %s\n", error.c_str());
  }
}

}  // namespace pq
