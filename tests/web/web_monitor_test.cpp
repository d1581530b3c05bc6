// The web monitor in-process, on a private machine and a stand-in chain, with a WebSocket client
// of the test's own: what a tab is told of the notice board, of the programs' end, and that the
// launcher ends with the programs.

#include "monitor/web/web_monitor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "machine/machine.h"
#include "machine/monitor_bell.h"

namespace pq {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// A chain that does nothing until it is killed, leading a process group of its own.
pid_t start_idle_chain() {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) pause();
  }
  setpgid(pid, pid);
  return pid;
}

// A tab as the test sees it: a WebSocket opened as the page opens it.
class TestTab {
 public:
  explicit TestTab(const std::string& address) {
    const std::string rest = address.substr(std::string("http://").size());
    const std::string host = rest.substr(0, rest.find('/'));
    const std::string port = host.substr(host.rfind(':') + 1);
    const std::string token = address.substr(address.find("token=") + 6);
    tcp::resolver resolver(io_);
    net::connect(socket_.next_layer(), resolver.resolve("127.0.0.1", port));
    socket_.set_option(websocket::stream_base::decorator([host](websocket::request_type& request) {
      request.set(beast::http::field::origin, "http://" + host);
    }));
    socket_.handshake(host, "/socket?token=" + token);
  }

  // The next text message of kind `kind`, skipping the others; null when none came.
  nlohmann::json next(const std::string& kind) {
    for (;;) {
      beast::error_code error;
      const std::optional<std::string> text = read(error);
      if (!text) return nullptr;
      if (socket_.got_binary()) continue;
      nlohmann::json message = nlohmann::json::parse(*text);
      if (message["t"] == kind) return message;
    }
  }

  // Whether the server closed the socket, reading what came before.
  bool closed() {
    for (;;) {
      beast::error_code error;
      if (!read(error)) return error == websocket::error::closed;
    }
  }

 private:
  // One message, or nothing (with `error`) when the socket failed or none came within the
  // bound: the read runs on the test's own loop for at most that long.
  std::optional<std::string> read(beast::error_code& error) {
    beast::flat_buffer buffer;
    bool done = false;
    socket_.async_read(buffer, [&](beast::error_code failed, size_t) {
      error = failed;
      done = true;
    });
    io_.restart();
    io_.run_for(std::chrono::seconds(30));
    if (!done) {
      beast::error_code ignored;
      socket_.next_layer().close(ignored);
      io_.restart();
      io_.run();
      error = net::error::timed_out;
      return std::nullopt;
    }
    if (error) return std::nullopt;
    return beast::buffers_to_string(buffer.data());
  }

  net::io_context io_;
  websocket::stream<tcp::socket> socket_{io_};
};

TEST(WebMonitor, TabsAreToldOfNoticesAndOfTheProgramsEnd) {
  std::unique_ptr<MachineState> machine = make_private_machine();
  NoticeBoard notices;
  WebOptions options;
  options.notices = &notices;
  options.messages = tmpfile();
  ProgramChain chain(start_idle_chain());
  WebMonitor monitor(*machine, options);
  std::future<int> status = std::async(std::launch::async, [&] { return monitor.watch(chain); });

  TestTab tab(monitor.page_address());
  ASSERT_EQ(tab.next("keyboard")["has"], true);
  // Shown for an hour, so that a slow machine still finds it showing when the tab is told.
  constexpr int64_t kHourNs = 3'600'000'000'000;
  notices.post("printed on the default queue", machine.get(), kHourNs);
  nlohmann::json told = tab.next("status");
  while (!told.is_null() && !told.contains("notice")) told = tab.next("status");
  ASSERT_FALSE(told.is_null());
  EXPECT_EQ(told["notice"], "printed on the default queue");
  EXPECT_GT(told["ms"].get<int64_t>(), 0);
  EXPECT_LE(told["ms"].get<int64_t>(), kHourNs / 1'000'000);
  // A folder's name is any bytes: what is no UTF-8 shows as U+FFFD, and the server goes on.
  notices.post("printed to /tmp/\xff\xfe/LPT1.TXT", machine.get(), kHourNs);
  told = tab.next("status");
  while (!told.is_null() && told.value("notice", "") == "printed on the default queue") told = tab.next("status");
  ASSERT_FALSE(told.is_null());
  EXPECT_EQ(told["notice"], "printed to /tmp/\uFFFD\uFFFD/LPT1.TXT");

  kill(chain.pid(), SIGKILL);
  nlohmann::json ended = tab.next("status");
  while (!ended.is_null() && !ended.contains("ended")) ended = tab.next("status");
  ASSERT_FALSE(ended.is_null());
  EXPECT_EQ(ended["ended"], 128 + SIGKILL);
  EXPECT_TRUE(tab.closed());
  EXPECT_EQ(status.get(), 128 + SIGKILL);
  fclose(options.messages);
}

TEST(WebMonitor, SaysTheAddressOnceAndLoudlyWhenOthersCanReachIt) {
  struct Case {
    const char* host;
    bool warned;
  };
  for (Case c : {Case{"127.0.0.1", false}, Case{"0.0.0.0", true}}) {
    std::unique_ptr<MachineState> machine = make_private_machine();
    WebOptions options;
    options.listen.host = c.host;
    options.messages = tmpfile();
    std::string said;
    {
      WebMonitor monitor(*machine, options);
      rewind(options.messages);
      char line[1024];
      while (fgets(line, sizeof line, options.messages)) said += line;
      const std::string token = monitor.page_address().substr(monitor.page_address().find("token=") + 6);
      EXPECT_EQ(said.find(token), said.rfind(token)) << said;
      EXPECT_NE(said.find("open " + monitor.page_address() + " in a browser"), std::string::npos) << said;
    }
    EXPECT_EQ(said.find("WARNING") != std::string::npos, c.warned) << said;
    fclose(options.messages);
  }
}

TEST(WebMonitor, AnAddressInUseCannotBeListenedOn) {
  std::unique_ptr<MachineState> machine = make_private_machine();
  WebOptions first;
  first.messages = tmpfile();
  WebMonitor taken(*machine, first);
  const std::string address = taken.page_address();
  const std::string rest = address.substr(std::string("http://127.0.0.1:").size());
  WebOptions second;
  second.listen.port = static_cast<uint16_t>(std::stoi(rest.substr(0, rest.find('/'))));
  second.messages = first.messages;
  EXPECT_THROW(WebMonitor(*machine, second), WebUnavailable);
  fclose(first.messages);
}

}  // namespace
}  // namespace pq
