#pragma once
// Who may see the suite in a browser and type into it: the address the launcher listens on, the
// secret token that the one printed address carries, and the check every request passes before
// anything is served. The page is one document and one WebSocket; whatever asks for something
// else, or comes without the token, or opens the socket from another site's page, is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pq {

struct ListenAddress {
  std::string host = "127.0.0.1";  // an IP address, IPv6 without its brackets
  uint16_t port = 0;               // 0: a free port the system chooses
};

// "ADDRESS:PORT" ("127.0.0.1:8080", "0.0.0.0:8080", "[::1]:8080"); the address must be a
// numeric IP address, so that no name lookup decides where the suite is served. Nothing on a
// malformed one, with the reason in `error`.
std::optional<ListenAddress> listen_address_of(const std::string& text, std::string* error);

// Whether the address is this machine's own loopback, reachable from nowhere else.
bool is_loopback(const ListenAddress& address);

// A new secret: 128 bits from the system's random source, as 32 hexadecimal digits.
std::string make_access_token();

// The two paths served: the page, and the socket the page opens.
inline constexpr std::string_view kPagePath = "/";
inline constexpr std::string_view kSocketPath = "/socket";

// What the server learns of a request before it answers.
struct WebRequest {
  std::string method;  // "GET"
  std::string target;  // "/?token=..."
  std::string host;    // the Host header, as the browser sent it
  std::optional<std::string> origin;  // the Origin header
  bool websocket = false;             // an Upgrade: websocket request
};

enum class Admission {
  page,          // serve the page
  socket,        // accept the WebSocket
  no_token,      // 403: the token is missing or wrong
  wrong_host,    // 403: a Host that is not this machine's loopback, while serving only there
  wrong_origin,  // 403: a WebSocket opened from a page that is not ours
  not_found,     // 404: a path that is neither the page nor the socket
  wrong_method,  // 405
};

// `loopback_only`: the server listens on loopback, so the browser must have reached it by a
// loopback name; a page of another site whose name was made to point at 127.0.0.1 has its own
// name as Host and is refused, token or not.
Admission admit(const WebRequest& request, std::string_view token, bool loopback_only);

// The HTTP status for a refusal.
int status_of(Admission admission);

}  // namespace pq
