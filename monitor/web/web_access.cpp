/*
 * Parses the listening address, makes the token, and decides for each request whether it gets the
 * page, the socket or a refusal. admit() cuts the request target into path and query, compares the
 * query's token, and only then looks at host, path, method and origin; status_of() turns the
 * outcome into an HTTP status. The pieces it handles are views into the request, which must
 * outlive the call.
 */
#include "monitor/web/web_access.h"

#include <sys/random.h>

#include <boost/asio/ip/address.hpp>
#include <cerrno>
#include <charconv>
#include <stdexcept>

namespace pq {
namespace {

// The value of `name` in a query ("a=1&token=..."), without percent decoding: the token is hex.
std::optional<std::string_view> query_value(std::string_view query, std::string_view name) {
  // Takes one pair off the front each round, so the first match wins. A pair without '=' is passed
  // over, while "token=" yields an empty value and not nothing.
  while (!query.empty()) {
    const size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      return pair.substr(equals + 1);
    }
  }
  return std::nullopt;
}

// Compares in time that does not depend on where the first difference stands.
bool same_secret(std::string_view given, std::string_view token) {
  // Only the length ends the comparison early, and that is the same 32 digits for every token
  // make_access_token() makes. The loop collects all differing bits instead of returning at the
  // first.
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return difference == 0;
}

// The host part of a Host header: "127.0.0.1:8080" -> "127.0.0.1", "[::1]:8080" -> "::1".
std::string_view host_name_of(std::string_view host) {
  // Brackets keep the colons of an IPv6 address apart from the port's. Without them the last colon
  // is taken for the port's: "::1" becomes ":", which is_loopback_name() does not accept, and
  // neither does it accept the empty name of an unclosed bracket.
  if (host.starts_with('[')) {
    const size_t close = host.find(']');
    return close == std::string_view::npos ? std::string_view{} : host.substr(1, close - 1);
  }
  const size_t colon = host.rfind(':');
  return colon == std::string_view::npos ? host : host.substr(0, colon);
}

bool is_loopback_name(std::string_view name) {
  if (name == "localhost") return true;
  boost::system::error_code error;
  const boost::asio::ip::address address = boost::asio::ip::make_address(std::string(name), error);
  return !error && address.is_loopback();
}

}  // namespace

std::optional<ListenAddress> listen_address_of(const std::string& text, std::string* error) {
  // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and "8080", and the
  // brackets come off after that.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    *error = "--listen needs ADDRESS:PORT, such as 127.0.0.1:8080, not \"" + text + "\"";
    return std::nullopt;
  }
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  boost::system::error_code parse_error;
  boost::asio::ip::make_address(host, parse_error);
  if (parse_error) {
    *error = "--listen needs a numeric IP address before the port, not \"" + host + "\"";
    return std::nullopt;
  }
  const std::string port_text = text.substr(colon + 1);
  unsigned port = 0;
  auto [end, failure] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // The whole text must be digits: "80a" stops before its end. 70000 still fits an unsigned and is
  // caught by the range test, and a number too large for unsigned comes back as a failure.
  if (failure != std::errc{} || end != port_text.data() + port_text.size() || port > 65535) {
    *error = "--listen needs a port from 0 to 65535 after the address, not \"" + port_text + "\"";
    return std::nullopt;
  }
  return ListenAddress{host, static_cast<uint16_t>(port)};
}

bool is_loopback(const ListenAddress& address) {
  boost::system::error_code error;
  const boost::asio::ip::address ip = boost::asio::ip::make_address(address.host, error);
  return !error && ip.is_loopback();
}

std::string make_access_token() {
  unsigned char bytes[16];
  size_t got = 0;
  // getrandom() may be interrupted or deliver fewer bytes than asked for, so the loop goes on from
  // what it has until all 16 are filled.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("no random numbers for the page's token");
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 15];
  }
  return token;
}

Admission admit(const WebRequest& request, std::string_view token, bool loopback_only) {
  std::string_view target = request.target;
  const size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
  const std::optional<std::string_view> given = query_value(query, "token");
  // Checked first, so that a request without the token gets the same answer for every path,
  // whether it exists or not.
  if (!given || !same_secret(*given, token)) return Admission::no_token;
  if (loopback_only && !is_loopback_name(host_name_of(request.host))) return Admission::wrong_host;
  if (path != kPagePath && path != kSocketPath) return Admission::not_found;
  if (request.method != "GET") return Admission::wrong_method;
  if (path == kPagePath) return request.websocket ? Admission::not_found : Admission::page;
  if (!request.websocket) return Admission::not_found;
  // The browser names the page that opens a socket; ours was served from the very host and
  // port the socket is asked of.
  if (!request.origin || *request.origin != "http://" + request.host) return Admission::wrong_origin;
  return Admission::socket;
}

int status_of(Admission admission) {
  switch (admission) {
    case Admission::page:
    case Admission::socket: return 200;
    case Admission::no_token:
    case Admission::wrong_host:
    case Admission::wrong_origin: return 403;
    case Admission::not_found: return 404;
    case Admission::wrong_method: return 405;
  }
  return 400;
}

}  // namespace pq
