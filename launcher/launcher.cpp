#include "launcher/launcher.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "host/disk_drives.h"
#include "machine/shared_machine.h"
#include "monitor/host_folder.h"
#include "launcher/chain_start.h"
#include "launcher/drive_folder.h"
#include "launcher/launcher_options.h"
#include "launcher/monitor_choice.h"
#include "launcher/printer_host.h"
#include "launcher/sample_posters.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "pixelquilter: %s\n", message.c_str());
  return status;
}

// The launcher's own executable, from which the programs and the samples are found.
fs::path launcher_executable() {
  std::error_code failure;
  return own_executable().value_or(fs::current_path(failure) / kLauncherName);
}

std::string default_drive_description() {
  std::optional<fs::path> folder = default_drive_folder();
  return folder ? folder->string() : "(none: neither XDG_DATA_HOME nor HOME is set)";
}

// The drive folder: --dir as it is, else the launcher's own, made ready.
std::optional<fs::path> drive_for(const LauncherOptions& options, std::string* error) {
  if (options.dir) {
    if (std::optional<std::string> problem = folder_problem(*options.dir, FolderUse::read)) {
      *error = *options.dir + ": " + *problem;
      return std::nullopt;
    }
    return fs::path(*options.dir);
  }
  std::optional<fs::path> drive = default_drive_folder();
  if (!drive) {
    *error = "neither XDG_DATA_HOME nor HOME is set; give the drive folder with --dir";
    return std::nullopt;
  }
  fs::path launcher = launcher_executable();
  if (!prepare_drive_folder(*drive, programs_folder_of_launcher(launcher), error)) {
    return std::nullopt;
  }
  for (const std::string& problem : give_sample_posters(*drive, samples_folder_of_launcher(launcher))) {
    std::fprintf(stderr, "pixelquilter: %s\n", problem.c_str());
  }
  return drive;
}

// The --drive folders, made absolute (the programs run in the drive folder) and handed down the
// chain in the environment; every one must be a folder.
bool mount_drives(const LauncherOptions& options, std::string* error) {
  std::map<char, std::string> mounts;
  for (const auto& [letter, folder] : options.drives) {
    if (std::optional<std::string> problem = folder_problem(folder, FolderUse::read)) {
      *error = "--drive " + std::string(1, letter) + ": " + folder + ": " + *problem;
      return false;
    }
    std::error_code failure;
    mounts[letter] = fs::absolute(folder, failure).lexically_normal().string();
  }
  publish_drive_mounts(mounts);
  return true;
}

}  // namespace

int run_launcher(const std::vector<std::string>& arguments) {
  auto parsed = parse_launcher_options(arguments);
  if (auto* usage = std::get_if<UsageError>(&parsed)) {
    return fail(kUsageStatus, usage->message + " (see pixelquilter --help)");
  }
  const LauncherOptions& options = std::get<LauncherOptions>(parsed);
  if (options.help) {
    std::fputs(launcher_help(default_drive_description()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("pixelquilter %s\n", PQ_VERSION);
    return 0;
  }

  std::optional<MonitorKind> kind = choose_monitor_here(options);
  if (!kind) return fail(kUsageStatus, kNothingCanShow);
  std::string error;
  std::optional<fs::path> drive = drive_for(options, &error);
  if (!drive) return fail(kUsageStatus, error);
  if (!mount_drives(options, &error)) return fail(kUsageStatus, error);
  std::optional<fs::path> program = find_first_program(*drive, options.program, &error);
  if (!program) return fail(kUsageStatus, error);
  std::optional<SharedMachine> machine = SharedMachine::create(&error);
  if (!machine) return fail(1, "cannot make the machine: " + error);
  PrinterChoice printer_choice = options.printer ? *options.printer : default_printer_choice(*drive);
  std::unique_ptr<PrinterHost> printer =
      PrinterHost::start(machine->state(), printer_choice, options.printer_fault, &error);
  if (!printer) return fail(1, error);
  std::unique_ptr<Monitor> monitor = make_monitor(*kind, options, *drive, machine->state(), &error);
  if (!monitor) return fail(kUsageStatus, error);
  std::optional<ProgramChain> chain =
      start_chain(*program, *drive, machine->fd(), monitor->chain_output(), &error);
  if (!chain) {
    // The monitor gives the terminal back first, so that the message is not drawn over.
    monitor.reset();
    return fail(1, error);
  }
  int status = monitor->watch(*chain);
  chain->terminate();
  for (const std::string& line : printer->finish()) std::fprintf(stderr, "pixelquilter: %s\n", line.c_str());
  return status;
}

}  // namespace pq
