/*
 * Runs a program chain with no display, playing a key script into the machine and writing screen
 * dumps. The script is loaded and parsed and the dump folder made before a monitor exists, so bad
 * settings give an error and no monitor. Watching then plays until the script is done, the chain
 * ends or the time runs out, takes a last dump and turns the outcome into an exit status.
 */
#include "monitor/headless/headless_monitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <variant>
#include <system_error>

#include "monitor/headless/chain_end_watch.h"
#include "monitor/headless/screen_dump.h"
#include "monitor/host_folder.h"
#include "monitor/headless/script_player.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

// The whole script, or why it cannot be had. A folder given for a file reads as nothing through
// a stream, so the descriptor's own read is used; reading stops one byte past the longest
// script, so that an endless file (/dev/zero) is refused rather than read for ever.
std::variant<std::string, std::string> read_script(const std::string& file) {
  using Result = std::variant<std::string, std::string>;
  // Both alternatives are strings, so only the index tells them apart: 0 holds the script, 1 the
  // reason for failure.
  auto failure = [](std::string why) { return Result(std::in_place_index<1>, std::move(why)); };
  int fd = file == "-" ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(std::string("cannot read the key script: ") + std::strerror(errno));
  std::string text;
  char block[4096];
  ssize_t got = 0;
  int read_error = 0;
  // The size is tested before each read, so a script of exactly the limit gets one more read,
  // which must return 0 for it to be accepted.
  while (text.size() <= kLongestKeyScript && (got = read(fd, block, sizeof block)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept now, because the close below may change errno.
      read_error = errno;
      break;
    }
    text.append(block, static_cast<size_t>(got));
  }
  if (fd != STDIN_FILENO) close(fd);
  if (read_error != 0) {
    return failure(std::string("cannot read the key script: ") + std::strerror(read_error));
  }
  if (text.size() > kLongestKeyScript) {
    return failure("the key script is longer than " + std::to_string(kLongestKeyScript) +
                   " bytes, the most a script may have");
  }
  return Result(std::in_place_index<0>, std::move(text));
}

std::string place_text(const ScriptPlace& place) {
  return std::to_string(place.line) + ":" + std::to_string(place.column);
}

}  // namespace

std::optional<KeyScript> load_key_script(const std::string& file, std::string* error) {
  std::string shown = file == "-" ? "<stdin>" : file;
  auto text = read_script(file);
  if (text.index() == 1) {
    *error = shown + ": " + std::get<1>(text);
    return std::nullopt;
  }
  auto parsed = parse_key_script(std::get<0>(text));
  if (auto* failure = std::get_if<KeyScriptError>(&parsed)) {
    *error = shown + ":" + place_text(failure->place) + ": " + failure->message;
    return std::nullopt;
  }
  return std::move(std::get<KeyScript>(parsed));
}

bool make_dump_folder(const fs::path& folder, std::string* error) {
  if (std::optional<std::string> problem = make_folder(folder, FolderUse::write)) {
    *error = folder.string() + ": " + *problem;
    return false;
  }
  return true;
}

std::unique_ptr<Monitor> make_headless_monitor(const HeadlessSettings& settings,
                                               MachineState& machine, std::string* error) {
  KeyScript script;
  if (settings.keys_file) {
    std::optional<KeyScript> loaded = load_key_script(*settings.keys_file, error);
    if (!loaded) return nullptr;
    script = std::move(*loaded);
  }
  // The folder comes after the script, so a script that fails to load leaves no new folder behind.
  if (settings.dump_folder && !make_dump_folder(*settings.dump_folder, error)) return nullptr;
  return std::make_unique<HeadlessMonitor>(machine, std::move(script), settings.dump_folder,
                                           settings.timeout, settings.program_waits);
}

int HeadlessMonitor::watch(ProgramChain& chain) {
  int status = play(chain);
  // A failed dump outranks the play's own status, even when the script played out.
  return dump_failed_ ? kDumpFailedStatus : status;
}

int HeadlessMonitor::play(ProgramChain& chain) {
  ScriptPlayer player(machine_, script_, [&](const std::string& name) { take_dump(name); });
  if (program_waits_) player.on_program_wait(program_waits_);
  // One deadline covers the whole play; it is not renewed for each key or wait.
  auto deadline = ScriptPlayer::Clock::now() + timeout_;
  PlayEnd end;
  {
    // The watch is declared after the stop it raises, so it is destroyed first and its thread
    // joined while the stop still exists. The block also ends the watch before the chain's status
    // is collected below, after which the system could give its pid to another process.
    PlayStop stop;
    ChainEndWatch watch(chain.pid(), stop);
    end = player.play(stop, deadline);
  }
  // Taken before any terminate, so the dump shows the screen as the play left it.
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
      // The watch looks with WNOWAIT, which leaves the exit status to be collected here.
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
  // Reached only if end matches none of the cases.
  return 1;
}

// A failed dump is reported and remembered but does not stop the play; watch turns the flag into
// the exit status at the end. With no dump folder this does nothing.
void HeadlessMonitor::take_dump(const std::string& name) {
  if (!dump_folder_) return;
  std::string error;
  if (!write_dump(machine_, *dump_folder_, name, &error)) {
    std::fprintf(stderr, "pixelquilter: %s\n", error.c_str());
    dump_failed_ = true;
  }
}

}  // namespace pq
