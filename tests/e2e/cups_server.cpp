/*
 * Runs a private cupsd under a test's folder and hands back the raw data of the jobs printed to
 * it. Starting it lays out the folder, writes the configuration and a backend script, forks the
 * daemon and polls until it answers. Queues are then added through the command line tools, each
 * with a device URI naming a file under "out", where the backend leaves one file per job for the
 * test to collect. The folder ties these steps together: the socket, the logs and the captured
 * files are all found by fixed names in it.
 */
#include "tests/e2e/cups_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/process_run.h"

namespace pq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The timeout message in start spells this number out, so the two change together.
constexpr auto kStartLimit = 20s;

// The temporary stream is closed at the end of its statement, so the text is on disk before the
// mode is set. The mode replaces whatever the umask gave.
void write_file(const fs::path& path, const std::string& text, fs::perms permissions) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, permissions);
}

// The backend: called without arguments it names its device; for a job it copies the data
// (the file named in its sixth argument, else standard input) to the file of its device URI,
// with the job's number, and only renames it into place once it is whole.
const char* kCaptureBackend = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture"'; exit 0; fi
out="${DEVICE_URI#capture:}.$(printf %06d "$1")"
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$out.tmp" && mv "$out.tmp" "$out"
)sh";

// The socket path must stay the one that server_variable gives to clients and that start looks
// for.
std::string scheduler_configuration(const fs::path& folder) {
  return "Listen " + (folder / "cups.sock").string() + R"(
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
)";
}

// Gives one line per directive, such as "ServerBin /t/bin" for the folder /t. The names must match
// the directories that start creates.
std::string files_configuration(const fs::path& folder) {
  std::string text = "ServerRoot " + (folder / "conf").string() + "\n";
  for (const auto& [directive, name] : std::vector<std::pair<std::string, std::string>>{
           {"ServerBin", "bin"}, {"RequestRoot", "spool"}, {"TempDir", "tmp"},
           {"CacheDir", "cache"}, {"StateDir", "state"}, {"AccessLog", "log/access_log"},
           {"ErrorLog", "log/error_log"}, {"PageLog", "log/page_log"}}) {
    text += directive + " " + (folder / name).string() + "\n";
  }
  return text + "SystemGroup root\nFileDevice No\n";
}

}  // namespace

// Returns null with the reason in `why`, which must not be null. The folder must be fresh, as
// create_symlink throws when a link is already there.
std::unique_ptr<CupsServer> CupsServer::start(const fs::path& folder, std::string* why) {
  if (geteuid() != 0) {
    *why = "cupsd with a configuration of its own needs root";
    return nullptr;
  }
  const fs::path cupsd = "/usr/sbin/cupsd";
  if (!fs::exists(cupsd) || !fs::exists("/usr/lib/cups/daemon")) {
    *why = "no cupsd (Debian's cups-daemon is not installed)";
    return nullptr;
  }
  std::unique_ptr<CupsServer> server(new CupsServer(folder));
  for (const char* name : {"conf", "bin/backend", "spool", "tmp", "cache", "state", "log", "out"}) {
    fs::create_directories(folder / name);
  }
  // cupsd only runs backends that only root may change, and runs one that only root may
  // execute as root, so that it can write into this folder.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::create_symlink("/usr/lib/cups/daemon", folder / "bin" / "daemon");
  // The filters run as the user lp and make their temporary files here.
  fs::permissions(folder / "tmp", fs::perms::all | fs::perms::sticky_bit);
  // CUPS's own filters and cups-filters', for the queues with a driver.
  fs::create_symlink("/usr/lib/cups/filter", folder / "bin" / "filter");
  write_file(folder / "bin" / "backend" / "capture", kCaptureBackend, fs::perms::owner_all);
  write_file(folder / "conf" / "cupsd.conf", scheduler_configuration(folder),
             fs::perms::owner_read | fs::perms::owner_write);
  write_file(folder / "conf" / "cups-files.conf", files_configuration(folder),
             fs::perms::owner_read | fs::perms::owner_write);

  const std::string conf = (folder / "conf" / "cupsd.conf").string();
  const std::string files = (folder / "conf" / "cups-files.conf").string();
  const std::string log = (folder / "log" / "cupsd.out").string();
  // Taken before the fork, for the child to compare with its own parent.
  const pid_t parent = getpid();
  server->pid_ = fork();
  if (server->pid_ == 0) {
    // Its own process group, so that the backends it starts die with it, and it dies with
    // the test.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after the prctl call. If it died earlier,
    // the child has a new parent by now and must leave by itself.
    if (getppid() != parent) _exit(127);
    FILE* out = std::freopen(log.c_str(), "w", stdout);
    if (out) dup2(fileno(out), 2);
    // With -f cupsd stays in the foreground, so the forked process id remains the daemon's own.
    execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
          static_cast<char*>(nullptr));
    // Reached when execl fails. _exit skips the exit handlers and stdio buffers copied from the
    // test process.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  std::string answer;
  while (std::chrono::steady_clock::now() < deadline) {
    // The socket is looked for first, so no lpstat is started before there is something to ask.
    if (fs::exists(folder / "cups.sock") && server->run_admin({"lpstat", "-r"}, &answer) &&
        answer.find("scheduler is running") != std::string::npos) {
      return server;
    }
    if (waitpid(server->pid_, nullptr, WNOHANG) == server->pid_) {
      // The child has been reaped and its id may be used again, so the destructor must not signal
      // it.
      server->pid_ = -1;
      *why = "cupsd ended at once: " + read_host_file(log) + read_host_file(folder / "log" / "error_log");
      return nullptr;
    }
    std::this_thread::sleep_for(50ms);
  }
  *why = "cupsd did not answer within 20 seconds: " + answer;
  return nullptr;
}

// The negative id kills the whole process group, and waitpid then reaps the daemon. The guard
// matters: an id of -1 would turn into a signal to process 1, and 0 would hit the test's own
// group.
CupsServer::~CupsServer() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::string CupsServer::server_variable() const {
  return "CUPS_SERVER=" + (folder_ / "cups.sock").string();
}

// The first argument is a bare program name, looked for in /usr/bin and then in /usr/sbin.
// `output` is overwritten on success too, and a hung command counts as failed.
bool CupsServer::run_admin(const std::vector<std::string>& arguments, std::string* output) const {
  ProcessSpec spec;
  spec.arguments = arguments;
  spec.arguments[0] = "/usr/bin/" + arguments[0];
  if (!fs::exists(spec.arguments[0])) spec.arguments[0] = "/usr/sbin/" + arguments[0];
  spec.folder = folder_;
  spec.environment = {server_variable(), "LC_ALL=C", "PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
  spec.guard = 20s;
  ProcessResult result = run_process(spec);
  *output = result.output + result.errors;
  return !result.hung && result.status == 0;
}

bool CupsServer::add_queue(const std::string& name, const std::vector<std::string>& driver,
                           std::string* why) {
  // The scheme selects the backend script of that name. With the folder /t, job 7 of the queue q
  // ends up in /t/out/q.000007.
  const std::string uri = "capture:" + (folder_ / "out" / name).string();
  std::vector<std::string> arguments = {"lpadmin", "-p", name, "-E", "-v", uri};
  arguments.insert(arguments.end(), driver.begin(), driver.end());
  if (run_admin(arguments, why)) return true;
  *why = "lpadmin refused the queue " + name + ": " + *why;
  return false;
}

bool CupsServer::add_capture_queue(const std::string& name, std::string* why) {
  return add_queue(name, {}, why);
}

bool CupsServer::add_pdf_capture_queue(const std::string& name, const std::string& paper,
                                       std::string* why) {
  const fs::path driver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
  if (!fs::exists(driver) || !fs::exists("/usr/lib/cups/filter/texttopdf")) {
    *why = "no generic PDF printer driver (Debian's cups-filters is not installed)";
    return false;
  }
  return add_queue(name, {"-P", driver.string(), "-o", "PageSize=" + paper}, why);
}

// Waits for at least `count` finished files from all queues together, but returns what is there
// once the time is up, so the result can be shorter or longer than asked.
std::vector<std::string> CupsServer::captured_jobs(size_t count,
                                                   std::chrono::milliseconds longest) const {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  std::vector<fs::path> files;
  for (;;) {
    files.clear();
    for (const auto& entry : fs::directory_iterator(folder_ / "out")) {
      // A job still being copied is named like q.000007.tmp and is left for a later pass.
      if (entry.path().extension() != ".tmp") files.push_back(entry.path());
    }
    if (files.size() >= count || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(50ms);
  }
  // The job number is the name's zero-padded extension: the name order is the job order.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    // Comparing whole paths would sort by queue first; this way b.000009 comes before a.000010.
    return a.extension() < b.extension();
  });
  std::vector<std::string> jobs;
  for (const fs::path& file : files) jobs.push_back(read_host_file(file));
  return jobs;
}

}  // namespace pq::test
