#include "monitor/web/web_monitor.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "machine/monitor_bell.h"
#include "machine/speaker.h"
#include "machine/video_modes.h"
#include "monitor/machine_news.h"
#include "monitor/web/web_frame.h"
#include "monitor/web/web_keys.h"
#include "monitor/web/web_page.h"
#include "monitor/window/native_frame.h"
#include "monitor/window/screenshot.h"

namespace pq {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using json = nlohmann::json;

// A request is a few hundred bytes of headers; the page's messages are keys, sizes and pastes.
constexpr size_t kLongestHeaders = 8192;
constexpr size_t kLongestMessage = 1 << 20;  // a paste of a long poster's worth of keys
// A tab that does not take what it is sent (a stalled browser) is let go rather than kept
// growing; the pictures queued for it are replaced by the newest meanwhile.
constexpr size_t kLongestQueue = 64;
constexpr size_t kMostTabs = 16;
constexpr std::chrono::seconds kRequestTime{30};
// When the programs end, the tabs have this long to take the last screen and the end.
constexpr std::chrono::seconds kFarewellTime{3};

int64_t now_ns() { return monotonic_ns(); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string url_host(const ListenAddress& address) {
  if (address.host == "0.0.0.0" || address.host == "::") {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0] != 0) return name;
    return "THIS-MACHINE";
  }
  if (address.host.find(':') != std::string::npos) return "[" + address.host + "]";
  return address.host;
}

// A message's text. A notice or a path may hold bytes that are no UTF-8 (a folder's name is
// any bytes); they are shown as U+FFFD rather than ending the server with an exception.
std::string text_of(const json& message) {
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

struct Outgoing {
  std::shared_ptr<const std::string> data;
  bool binary = false;
  bool picture = false;
};

}  // namespace

class WebMonitor::Impl {
 public:
  Impl(MachineState& machine, WebOptions options);
  ~Impl();
  int run(ProgramChain& chain);
  const std::string& address() const { return address_; }

  class Tab;
  class Request;

 private:
  friend class Tab;
  friend class Request;

  void accept();
  void watch_chain();
  void look_at_chain_later();
  void watch_signals();
  void start_watcher();
  void stop_watcher();
  void tell_news();
  void look(bool every_thing);
  void chain_ended();
  void finish();

  void add_tab(const std::shared_ptr<Tab>& tab);
  void remove_tab(const Tab* tab);
  void message_from(Tab& tab, const std::string& text);
  void apply(Tab& tab, const std::vector<KeyAction>& actions);
  void take_screenshot(Tab& tab);
  void tell_keyboard();
  void send_all(const std::shared_ptr<const std::string>& data, bool binary, bool picture = false);
  std::string hello_for(const Tab& tab) const;
  std::string status_message() const;

  MachineState& machine_;
  WebOptions options_;
  std::shared_ptr<SessionKeys> session_;
  net::io_context io_{1};
  tcp::acceptor acceptor_{io_};
  net::signal_set signals_{io_};
  net::steady_timer farewell_{io_};
  net::steady_timer chain_look_{io_};
  std::optional<net::posix::stream_descriptor> chain_fd_;
  std::string token_;
  std::string address_;
  bool loopback_only_ = true;

  ProgramChain* chain_ = nullptr;
  std::optional<int> status_;
  bool finishing_ = false;

  std::vector<std::shared_ptr<Tab>> tabs_;
  uint64_t tabs_opened_ = 0;
  uint64_t keyboard_tab_ = 0;  // the id of the tab that has the keyboard; 0: none

  std::thread watcher_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> news_posted_{false};
  uint32_t shown_generation_ = 0;
  uint32_t sounded_serial_ = 0;
  uint32_t shown_notice_ = 0;
  bool shown_demonstration_ = false;
  std::shared_ptr<const std::string> picture_;
  int picture_width_ = 0;
};

// One tab's WebSocket: what the page says is handled in order on the server's one thread, and
// what it is sent goes out one message after the other.
class WebMonitor::Impl::Tab : public std::enable_shared_from_this<Tab> {
 public:
  Tab(Impl& server, beast::tcp_stream&& stream, uint64_t id)
      : server_(server), socket_(std::move(stream)), id_(id) {}

  uint64_t id() const { return id_; }
  KeyboardInput& keys() { return keys_; }
  int area_width = 0;
  int area_height = 0;

  void accept(http::request<http::empty_body> request) {
    websocket::permessage_deflate deflate;
    deflate.server_enable = true;
    socket_.set_option(deflate);
    socket_.read_message_max(kLongestMessage);
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = kRequestTime;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    socket_.set_option(timeouts);
    socket_.async_accept(request, [self = shared_from_this()](beast::error_code error) {
      if (error) return;
      self->open_ = true;
      self->server_.add_tab(self);
      self->read();
    });
  }

  void send(std::shared_ptr<const std::string> data, bool binary, bool picture) {
    if (!open_ || closing_) return;
    if (picture) {
      // The newest picture replaces one still waiting: a tab never falls behind the machine.
      for (size_t i = writing_ ? 1 : 0; i < queue_.size(); ++i) {
        if (queue_[i].picture) {
          queue_[i].data = std::move(data);
          return;
        }
      }
    }
    if (queue_.size() >= kLongestQueue) {
      let_go();
      return;
    }
    queue_.push_back({std::move(data), binary, picture});
    if (!writing_) write_next();
  }
  void send_text(const std::string& text) { send(std::make_shared<const std::string>(text), false, false); }

  // Closes once everything queued has gone out.
  void close_when_sent() {
    closing_ = true;
    if (!writing_) close();
  }

  void let_go() {
    beast::error_code ignored;
    beast::get_lowest_layer(socket_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(socket_).close();
  }

 private:
  void read() {
    socket_.async_read(incoming_, [self = shared_from_this()](beast::error_code error, size_t) {
      if (error) {
        self->open_ = false;
        self->server_.remove_tab(self.get());
        return;
      }
      const std::string text = beast::buffers_to_string(self->incoming_.data());
      self->incoming_.consume(self->incoming_.size());
      self->server_.message_from(*self, text);
      self->read();
    });
  }

  void write_next() {
    writing_ = true;
    const Outgoing& next = queue_.front();
    socket_.binary(next.binary);
    socket_.async_write(net::buffer(*next.data),
                        [self = shared_from_this(), keep = next.data](beast::error_code error, size_t) {
                          self->queue_.pop_front();
                          if (error) {
                            self->writing_ = false;
                            self->queue_.clear();
                            return;  // the read ends too, and removes the tab
                          }
                          if (!self->queue_.empty()) return self->write_next();
                          self->writing_ = false;
                          if (self->closing_) self->close();
                        });
  }

  void close() {
    if (close_started_ || !open_) return;
    close_started_ = true;
    socket_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
  }

  Impl& server_;
  websocket::stream<beast::tcp_stream> socket_;
  beast::flat_buffer incoming_;
  std::deque<Outgoing> queue_;
  uint64_t id_;
  KeyboardInput keys_;
  bool open_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool close_started_ = false;
};

// One HTTP connection: its one request is admitted or refused, and then it is the page, the
// socket, or closed.
class WebMonitor::Impl::Request : public std::enable_shared_from_this<Request> {
 public:
  Request(Impl& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}

  void start() {
    parser_.header_limit(kLongestHeaders);
    parser_.body_limit(0);
    stream_.expires_after(kRequestTime);
    http::async_read(stream_, buffer_, parser_, [self = shared_from_this()](beast::error_code error, size_t) {
      if (!error) self->answer();
    });
  }

 private:
  void answer() {
    http::request<http::empty_body> request = parser_.release();
    WebRequest facts;
    facts.method = std::string(request.method_string());
    facts.target = std::string(request.target());
    facts.host = std::string(request[http::field::host]);
    if (request.count(http::field::origin) != 0) facts.origin = std::string(request[http::field::origin]);
    facts.websocket = websocket::is_upgrade(request);
    const Admission admission = admit(facts, server_.token_, server_.loopback_only_);
    if (admission == Admission::socket && !server_.finishing_ && server_.tabs_.size() < kMostTabs) {
      stream_.expires_never();
      auto tab = std::make_shared<Tab>(server_, std::move(stream_), ++server_.tabs_opened_);
      tab->accept(std::move(request));
      return;
    }
    if (admission == Admission::page) {
      // The page's script and style run by a nonce of this response alone, so nothing else
      // that might find its way into the page runs.
      const std::string nonce = make_access_token();
      return respond(http::status::ok, web_page(nonce), "text/html; charset=utf-8", nonce);
    }
    if (admission == Admission::socket) return respond(http::status::service_unavailable, "too many tabs\n");
    respond(static_cast<http::status>(status_of(admission)), admission == Admission::not_found ? "not found\n" : "refused\n");
  }

  void respond(http::status status, std::string body, const char* type = "text/plain; charset=utf-8",
               const std::string& nonce = {}) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::content_type, type);
    response->set(http::field::cache_control, "no-store");
    response->set("Referrer-Policy", "no-referrer");
    response->set("X-Content-Type-Options", "nosniff");
    response->set("X-Frame-Options", "DENY");
    response->set("Content-Security-Policy", content_policy(nonce));
    response->keep_alive(false);
    response->body() = std::move(body);
    response->prepare_payload();
    http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code, size_t) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }

  static std::string content_policy(const std::string& page_nonce) {
    if (page_nonce.empty()) return "default-src 'none'";
    const std::string nonce = "'nonce-" + page_nonce + "'";
    return "default-src 'none'; script-src " + nonce + "; style-src " + nonce +
           "; connect-src 'self'; img-src data: blob:; base-uri 'none'; form-action 'none'; "
           "frame-ancestors 'none'";
  }

  Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  http::request_parser<http::empty_body> parser_;
};

WebMonitor::Impl::Impl(MachineState& machine, WebOptions options)
    : machine_(machine),
      options_(std::move(options)),
      session_(options_.session ? options_.session
                                : std::make_shared<SessionKeys>(machine, SessionSettings{})),
      token_(make_access_token()),
      loopback_only_(is_loopback(options_.listen)) {
  beast::error_code error;
  const tcp::endpoint wanted(net::ip::make_address(options_.listen.host, error), options_.listen.port);
  if (!error) acceptor_.open(wanted.protocol(), error);
  if (!error) acceptor_.set_option(net::socket_base::reuse_address(true), error);
  if (!error) acceptor_.bind(wanted, error);
  if (!error) acceptor_.listen(net::socket_base::max_listen_connections, error);
  if (error) {
    throw WebUnavailable("cannot listen on " + url_host(options_.listen) + ":" +
                         std::to_string(options_.listen.port) + ": " + error.message());
  }
  ListenAddress bound = options_.listen;
  bound.port = acceptor_.local_endpoint().port();
  address_ = "http://" + url_host(bound) + ":" + std::to_string(bound.port) + "/?token=" + token_;
  if (!loopback_only_) {
    std::fprintf(options_.messages,
                 "pixelquilter: WARNING: the suite is served on %s, which other machines can "
                 "reach; anybody who learns the address below can see and type into it, and "
                 "nothing on the way is encrypted. Over SSH, listen on 127.0.0.1 and forward "
                 "the port with ssh -L instead.\n",
                 options_.listen.host.c_str());
  }
  // The one place the token is shown: the address for the person to open.
  std::fprintf(options_.messages, "pixelquilter: open %s in a browser\n", address_.c_str());
  std::fflush(options_.messages);
  accept();
}

WebMonitor::Impl::~Impl() { stop_watcher(); }

void WebMonitor::Impl::accept() {
  acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (finishing_) return;
    if (!error) std::make_shared<Request>(*this, std::move(socket))->start();
    accept();
  });
}

int WebMonitor::Impl::run(ProgramChain& chain) {
  chain_ = &chain;
  watch_chain();
  watch_signals();
  start_watcher();
  session_->start();
  // A fault in what one tab sent must not end the person's programs with the launcher: it is
  // told, and the loop goes on with everything else.
  for (;;) {
    try {
      io_.run();
      break;
    } catch (const std::exception& fault) {
      std::fprintf(options_.messages, "pixelquilter: the web monitor went on after a fault: %s\n", fault.what());
      std::fflush(options_.messages);
    }
  }
  session_->stop();
  stop_watcher();
  if (!status_) status_ = chain.ended();
  return status_.value_or(0);
}

void WebMonitor::Impl::watch_chain() {
  // A pidfd turns readable when the chain's leader ends; it does not reap it, which
  // ProgramChain does when it reads the status.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, chain_->pid(), 0));
  if (fd < 0) return look_at_chain_later();
  chain_fd_.emplace(io_, fd);
  chain_fd_->async_wait(net::posix::descriptor_base::wait_read, [this](beast::error_code error) {
    if (!error) chain_ended();
  });
}

// Without a pidfd (a kernel older than 5.3) the chain is looked at four times a second.
void WebMonitor::Impl::look_at_chain_later() {
  chain_look_.expires_after(std::chrono::milliseconds(250));
  chain_look_.async_wait([this](beast::error_code error) {
    if (!error && !finishing_) chain_ended();
  });
}

void WebMonitor::Impl::watch_signals() {
  signals_.add(SIGINT);
  signals_.add(SIGTERM);
  signals_.add(SIGHUP);
  signals_.async_wait([this](beast::error_code error, int signal) {
    if (error) return;
    // The person ended the launcher: the programs end with it.
    status_ = 128 + signal;
    chain_->terminate();
    finish();
  });
}

void WebMonitor::Impl::start_watcher() {
  const auto own_news = [this] {
    const uint32_t notices = options_.notices ? options_.notices->serial() : 0;
    return notices << 1 | (session_->demonstrating() ? 1u : 0u);
  };
  const MachineLook first = look_at_machine(machine_, own_news());
  look(true);
  watcher_ = std::thread([this, first, own_news] {
    watch_machine_news(machine_, first, stopping_, own_news, [this] {
      // One wake of the server's loop at a time: it looks at everything that changed.
      if (!news_posted_.exchange(true)) net::post(io_, [this] { tell_news(); });
    });
  });
}

void WebMonitor::Impl::stop_watcher() {
  if (!watcher_.joinable()) return;
  stopping_.store(true);
  ring_monitor(machine_);
  watcher_.join();
}

void WebMonitor::Impl::tell_news() {
  news_posted_.store(false);
  look(false);
}

// Sends what changed since the last look (everything: the first look, before any tab).
void WebMonitor::Impl::look(bool every_thing) {
  const uint32_t generation = machine_.video.generation.load(std::memory_order_acquire);
  if (every_thing || generation != shown_generation_) {
    shown_generation_ = generation;
    picture_ = std::make_shared<const std::string>(picture_message(machine_.video));
    const int width = dot_width_of(machine_.video.mode);
    if (width != picture_width_) {
      picture_width_ = width;
      for (const auto& tab : tabs_) {
        if (tab->area_width > 0) tab->send_text(place_message(width, tab->area_width, tab->area_height));
      }
    }
    send_all(picture_, true, true);
  }
  const SpeakerSnapshot speaker = read_speaker(machine_);
  if (every_thing) {
    sounded_serial_ = speaker.serial;
  } else if (speaker.serial != sounded_serial_) {
    sounded_serial_ = speaker.serial;
    send_all(std::make_shared<const std::string>(tone_message(speaker, now_ns())), false);
  }
  const uint32_t notice = options_.notices ? options_.notices->serial() : 0;
  const bool demonstration = session_->demonstrating();
  if (notice != shown_notice_ || demonstration != shown_demonstration_) {
    shown_notice_ = notice;
    shown_demonstration_ = demonstration;
    send_all(std::make_shared<const std::string>(status_message()), false);
  }
}

std::string WebMonitor::Impl::status_message() const {
  json message{{"t", "status"}, {"demonstration", session_->demonstrating()}};
  if (options_.notices) {
    if (std::optional<NoticeBoard::Notice> notice = options_.notices->showing(now_ns())) {
      message["notice"] = notice->text;
      message["ms"] = (notice->until_ns - now_ns()) / 1'000'000;
    }
  }
  if (status_) message["ended"] = *status_;
  return text_of(message);
}

void WebMonitor::Impl::chain_ended() {
  if (finishing_) return;
  status_ = chain_->ended();
  if (!status_) return look_at_chain_later();
  session_->stop();
  // The last picture first: the watcher lets a frame pass between looks.
  look(false);
  finish();
}

void WebMonitor::Impl::finish() {
  if (finishing_) return;
  finishing_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  signals_.cancel(ignored);
  if (chain_fd_) chain_fd_->cancel(ignored);
  chain_look_.cancel();
  send_all(std::make_shared<const std::string>(status_message()), false);
  for (const auto& tab : tabs_) tab->close_when_sent();
  if (tabs_.empty()) return io_.stop();
  farewell_.expires_after(kFarewellTime);
  farewell_.async_wait([this](beast::error_code error) {
    if (!error) io_.stop();
  });
}

void WebMonitor::Impl::add_tab(const std::shared_ptr<Tab>& tab) {
  if (finishing_) {
    tab->close_when_sent();
    return;
  }
  tabs_.push_back(tab);
  // The newest tab has the keyboard: the person who just opened it means to type there.
  keyboard_tab_ = tab->id();
  tab->send_text(hello_for(*tab));
  tab->send_text(status_message());
  if (picture_) tab->send(picture_, true, true);
  tell_keyboard();
}

void WebMonitor::Impl::remove_tab(const Tab* tab) {
  std::erase_if(tabs_, [tab](const std::shared_ptr<Tab>& open) { return open.get() == tab; });
  if (finishing_) {
    if (tabs_.empty()) io_.stop();
    return;
  }
  if (keyboard_tab_ == tab->id()) {
    keyboard_tab_ = tabs_.empty() ? 0 : tabs_.back()->id();
    tell_keyboard();
  }
}

std::string WebMonitor::Impl::hello_for(const Tab& tab) const {
  return text_of(json{{"t", "hello"}, {"tab", tab.id()}});
}

void WebMonitor::Impl::tell_keyboard() {
  for (const auto& tab : tabs_) {
    tab->send_text(text_of(json{{"t", "keyboard"}, {"has", tab->id() == keyboard_tab_}}));
  }
}

void WebMonitor::Impl::send_all(const std::shared_ptr<const std::string>& data, bool binary, bool picture) {
  for (const auto& tab : tabs_) tab->send(data, binary, picture);
}

void WebMonitor::Impl::message_from(Tab& tab, const std::string& text) {
  const json message = json::parse(text, nullptr, false);
  if (!message.is_object() || !message.contains("t") || !message["t"].is_string()) return;
  const std::string kind = message["t"];
  const auto flag = [&](const char* name) {
    return message.contains(name) && message[name].is_boolean() && message[name].get<bool>();
  };
  const auto text_of = [&](const char* name) {
    return message.contains(name) && message[name].is_string() ? message[name].get<std::string>() : std::string{};
  };
  if (kind == "size") {
    const auto number = [&](const char* name) {
      return message.contains(name) && message[name].is_number_integer()
                 ? std::clamp(message[name].get<int64_t>(), int64_t{1}, int64_t{1} << 15)
                 : int64_t{1};
    };
    tab.area_width = static_cast<int>(number("w"));
    tab.area_height = static_cast<int>(number("h"));
    if (picture_width_ > 0) tab.send_text(place_message(picture_width_, tab.area_width, tab.area_height));
    return;
  }
  if (kind == "shot") return take_screenshot(tab);
  if (kind == "take") {
    keyboard_tab_ = tab.id();
    tab.keys().reset();
    return tell_keyboard();
  }
  // The keyboard's: only the tab that has it types.
  if (tab.id() != keyboard_tab_ || finishing_) return;
  if (kind == "key") {
    WebKey key;
    key.down = flag("down");
    key.code = text_of("code");
    key.key = text_of("key");
    key.shift = flag("shift");
    key.ctrl = flag("ctrl");
    key.alt = flag("alt");
    key.alt_graph = flag("altgr");
    key.caps_lock = flag("caps");
    key.num_lock = flag("num");
    if (key.down && flag("repeat") && (key.code == "F11" || key.code == "F12")) return;
    apply(tab, web_key_actions(tab.keys(), key));
  } else if (kind == "paste") {
    // Keys that arrive together wait for the program where the ring is full, in their order.
    const std::vector<Keystroke> keys = pasted_keys(text_of("text"));
    if (!keys.empty()) session_->put_keys(keys);
  } else if (kind == "break") {
    session_->press_break();
  } else if (kind == "blur") {
    tab.keys().reset();
  }
}

void WebMonitor::Impl::apply(Tab& tab, const std::vector<KeyAction>& actions) {
  // The keystrokes of one key event (a dead key's accent and the character) go in together.
  std::vector<Keystroke> keys;
  const auto put_keys = [&] {
    if (keys.size() == 1) session_->put_key(keys.front());
    else if (!keys.empty()) session_->put_keys(keys);
    keys.clear();
  };
  for (const KeyAction& action : actions) {
    if (action.kind == KeyAction::Kind::keystroke) {
      keys.push_back(action.keystroke);
      continue;
    }
    put_keys();
    switch (action.kind) {
      case KeyAction::Kind::keystroke: break;
      case KeyAction::Kind::press_break: session_->press_break(); break;
      // The page switches full screen itself: only a page may ask its browser for it.
      case KeyAction::Kind::toggle_full_screen: break;
      case KeyAction::Kind::screenshot: take_screenshot(tab); break;
    }
  }
  put_keys();
}

void WebMonitor::Impl::take_screenshot(Tab& tab) {
  // The picture as the adapter has it; a cursor that shows is taken lit, as the window takes it.
  const NativeFrame picture = render_frame(machine_.video, true);
  const ScreenshotResult result = save_screenshot(picture, options_.drive_folder);
  json notice{{"t", "notice"}, {"ms", kNoticeShownNs / 1'000'000}};
  if (result.saved) {
    const std::string name = std::filesystem::path(result.path).filename().string();
    // The record marks it as a dump of the same name, as the window's screenshots are.
    if (!status_) session_->mark_dump(std::filesystem::path(result.path).stem().string());
    tab.send(std::make_shared<const std::string>(screenshot_message(name, read_file(result.path))), true, false);
    notice["text"] = "screenshot saved as " + result.path;
  } else {
    notice["text"] = "no screenshot: " + result.error;
  }
  tab.send_text(text_of(notice));
}

WebMonitor::WebMonitor(MachineState& machine, WebOptions options)
    : impl_(std::make_unique<Impl>(machine, std::move(options))) {}
WebMonitor::~WebMonitor() = default;
int WebMonitor::watch(ProgramChain& chain) { return impl_->run(chain); }
const std::string& WebMonitor::page_address() const { return impl_->address(); }

}  // namespace pq
