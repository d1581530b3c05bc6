#include "monitor/headless/headless_monitor.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "monitor/headless/screen_dump.h"
#include "monitor/headless/script_player.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_script(const std::string& file) {
  if (file == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return contents.str();
}

std::string place_text(const ScriptPlace& place) {
  return std::to_string(place.line) + ":" + std::to_string(place.column);
}

}  // namespace

std::unique_ptr<Monitor> make_headless_monitor(const HeadlessSettings& settings,
                                               std::string* error) {
  KeyScript script;
  if (settings.keys_file) {
    const std::string& file = *settings.keys_file;
    std::string shown = file == "-" ? "<stdin>" : file;
    std::optional<std::string> text = read_script(file);
    if (!text) {
      *error = shown + ": cannot read the key script";
      return nullptr;
    }
    auto parsed = parse_key_script(*text);
    if (auto* failure = std::get_if<KeyScriptError>(&parsed)) {
      *error = shown + ":" + place_text(failure->place) + ": " + failure->message;
      return nullptr;
    }
    script = std::move(std::get<KeyScript>(parsed));
  }
  if (settings.dump_folder) {
    std::error_code failure;
    fs::create_directories(*settings.dump_folder, failure);
    if (!fs::is_directory(*settings.dump_folder)) {
      *error = settings.dump_folder->string() + ": cannot make the dump folder";
      return nullptr;
    }
  }
  return std::make_unique<HeadlessMonitor>(std::move(script), settings.dump_folder,
                                           settings.timeout);
}

int HeadlessMonitor::watch(MachineState& machine, ProgramChain& chain) {
  ScriptPlayer player(machine, script_,
                      [&](const std::string& name) { take_dump(machine, name); });
  auto deadline = ScriptPlayer::Clock::now() + timeout_;
  PlayEnd end = player.play([&] { return chain.ended().has_value(); }, deadline);
  take_dump(machine, "final");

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

void HeadlessMonitor::take_dump(const MachineState& machine, const std::string& name) {
  if (!dump_folder_) return;
  std::string error;
  if (!write_dump(machine, *dump_folder_, name, &error)) {
    std::fprintf(stderr, "pixelquilter: %s\n", error.c_str());
  }
}

}  // namespace pq
