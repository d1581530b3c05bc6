/*
 * Runs tables of cases through the functions that decide where the web server listens and whom it
 * answers, without opening a socket. The first half covers the text of a listen address, the test
 * for loopback and the making of the token. The second half builds requests as plain values,
 * passes them to admit, and checks the HTTP status that goes with a refusal. A loop runs the rows
 * of each table and adds the row's text or label to a failure, so that the row can be found.
 */
#include "monitor/web/web_access.h"

#include <gtest/gtest.h>

#include <set>

namespace pq {
namespace {

TEST(ListenAddress, ReadsNumericAddressesAndPorts) {
  // Rows with valid false fill host and port with "" and 0, which the loop does not compare.
  struct Case {
    const char* text;
    bool valid;
    const char* host;
    int port;
  };
  // The port is what follows the last colon, so "::1:9000" gives the host "::1" and port 9000 just
  // as the bracketed form does. 65535 is the greatest port: 65536 has to fail, not wrap round to
  // 0. Port 0 itself is accepted, which to the system means any free port.
  const Case cases[] = {
      {"127.0.0.1:8080", true, "127.0.0.1", 8080},
      {"0.0.0.0:0", true, "0.0.0.0", 0},
      {"[::1]:9000", true, "::1", 9000},
      {"::1:9000", true, "::1", 9000},
      {"127.0.0.1:65535", true, "127.0.0.1", 65535},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {":8080", false, "", 0},
      {"8080", false, "", 0},
      {"localhost:8080", false, "", 0},  // no name lookup decides where the suite is served
      {"127.0.0.1:80x", false, "", 0},
      {"127.0.0.1:-1", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<ListenAddress> address = listen_address_of(c.text, &error);
    // An assertion that ends the test, because the checks below dereference the address, and that
    // is undefined when it is empty.
    ASSERT_EQ(address.has_value(), c.valid) << c.text;
    if (!c.valid) {
      // A refused text must also leave an error that names the option it was given to.
      EXPECT_NE(error.find("--listen"), std::string::npos) << c.text;
      continue;
    }
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
  }
}

TEST(ListenAddress, LoopbackOnlyForThisMachinesOwnAddresses) {
  EXPECT_TRUE(is_loopback({"127.0.0.1", 0}));
  EXPECT_TRUE(is_loopback({"127.1.2.3", 0}));
  EXPECT_TRUE(is_loopback({"::1", 0}));
  EXPECT_FALSE(is_loopback({"0.0.0.0", 0}));
  EXPECT_FALSE(is_loopback({"::", 0}));
  EXPECT_FALSE(is_loopback({"192.168.1.2", 0}));
}

TEST(AccessToken, IsLongHexAndNewEachTime) {
  std::set<std::string> tokens;
  for (int i = 0; i < 100; ++i) {
    const std::string token = make_access_token();
    // 32 hex digits stand for 128 bits.
    ASSERT_EQ(token.size(), 32u);
    // Lower case matters: admit compares the letters' case, as the row with the token in upper
    // case shows.
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    tokens.insert(token);
  }
  // The set drops duplicates, so one repeated token would leave 99 or fewer.
  EXPECT_EQ(tokens.size(), 100u);
}

// Has the form make_access_token gives, 32 lower-case hex digits. The wrong token in the table
// differs from it in the last digit only, and the one too long has it as a prefix, so a comparison
// of just a part would be caught.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

TEST(Admission, EveryRequestIsCheckedForTokenHostPathAndOrigin) {
  const std::string good = std::string("token=") + kToken;
  struct Case {
    const char* what;
    std::string method, target, host;
    // Without a value the request has no Origin header at all, which the page may lack but the
    // socket may not.
    std::optional<std::string> origin;
    bool websocket;
    // When true, the Host must be a loopback address or localhost. When false, a name such as
    // "studio:8080" passes, but the Origin must still match the Host.
    bool loopback_only;
    Admission expected;
  };
  // Some rows fix the order of the checks: the token in the path asks for an unknown path too, yet
  // expects no_token, so the token is judged before the path. The rebound name sends an Origin
  // that matches its Host, so that only the check of the Host can refuse it. The forwarded port
  // passes because Origin is compared with the request's own Host.
  const Case cases[] = {
      {"the page", "GET", "/?" + good, "127.0.0.1:8080", std::nullopt, false, true, Admission::page},
      {"the page by name", "GET", "/?" + good, "localhost:8080", std::nullopt, false, true, Admission::page},
      {"the page over IPv6", "GET", "/?" + good, "[::1]:8080", std::nullopt, false, true, Admission::page},
      {"the page with more in the query", "GET", "/?a=1&" + good + "&b=2", "127.0.0.1:8080", std::nullopt, false, true, Admission::page},
      {"the socket", "GET", "/socket?" + good, "127.0.0.1:8080", "http://127.0.0.1:8080", true, true, Admission::socket},
      {"a forwarded port", "GET", "/socket?" + good, "localhost:9000", "http://localhost:9000", true, true, Admission::socket},
      {"no token", "GET", "/", "127.0.0.1:8080", std::nullopt, false, true, Admission::no_token},
      {"an empty token", "GET", "/?token=", "127.0.0.1:8080", std::nullopt, false, true, Admission::no_token},
      {"a wrong token", "GET", "/?token=0123456789abcdef0123456789abcdee", "127.0.0.1:8080", std::nullopt, false, true, Admission::no_token},
      {"a token too long", "GET", "/?" + good + "0", "127.0.0.1:8080", std::nullopt, false, true, Admission::no_token},
      {"a token in upper case", "GET", "/?token=0123456789ABCDEF0123456789ABCDEF", "127.0.0.1:8080", std::nullopt, false, true, Admission::no_token},
      {"the token in the path", "GET", std::string("/") + kToken, "127.0.0.1:8080", std::nullopt, false, true, Admission::no_token},
      {"the socket without token", "GET", "/socket", "127.0.0.1:8080", "http://127.0.0.1:8080", true, true, Admission::no_token},
      {"another path", "GET", "/favicon.ico?" + good, "127.0.0.1:8080", std::nullopt, false, true, Admission::not_found},
      {"a path above", "GET", "/../etc/passwd?" + good, "127.0.0.1:8080", std::nullopt, false, true, Admission::not_found},
      {"the page twice", "GET", "//?" + good, "127.0.0.1:8080", std::nullopt, false, true, Admission::not_found},
      {"the socket as a page", "GET", "/socket?" + good, "127.0.0.1:8080", std::nullopt, false, true, Admission::not_found},
      {"the page as a socket", "GET", "/?" + good, "127.0.0.1:8080", "http://127.0.0.1:8080", true, true, Admission::not_found},
      {"a post", "POST", "/?" + good, "127.0.0.1:8080", std::nullopt, false, true, Admission::wrong_method},
      {"another site's page", "GET", "/socket?" + good, "127.0.0.1:8080", "http://evil.example", true, true, Admission::wrong_origin},
      {"another port's page", "GET", "/socket?" + good, "127.0.0.1:8080", "http://127.0.0.1:8081", true, true, Admission::wrong_origin},
      {"a secure look-alike", "GET", "/socket?" + good, "127.0.0.1:8080", "https://127.0.0.1:8080", true, true, Admission::wrong_origin},
      {"a socket without origin", "GET", "/socket?" + good, "127.0.0.1:8080", std::nullopt, true, true, Admission::wrong_origin},
      {"a rebound name", "GET", "/socket?" + good, "evil.example:8080", "http://evil.example:8080", true, true, Admission::wrong_host},
      {"a rebound name for the page", "GET", "/?" + good, "evil.example:8080", std::nullopt, false, true, Admission::wrong_host},
      {"no host", "GET", "/?" + good, "", std::nullopt, false, true, Admission::wrong_host},
      {"a name on the network", "GET", "/socket?" + good, "studio:8080", "http://studio:8080", true, false, Admission::socket},
      {"another site on the network", "GET", "/socket?" + good, "studio:8080", "http://evil.example", true, false, Admission::wrong_origin},
  };
  for (const Case& c : cases) {
    // Filled by position, so the values must keep the order of WebRequest's members.
    const WebRequest request{c.method, c.target, c.host, c.origin, c.websocket};
    EXPECT_EQ(admit(request, kToken, c.loopback_only), c.expected) << c.what;
  }
}

// Three of the reasons share 403, so the status alone does not tell a client which check it
// failed.
TEST(Admission, RefusalsAreForbiddenOrNotFound) {
  EXPECT_EQ(status_of(Admission::no_token), 403);
  EXPECT_EQ(status_of(Admission::wrong_host), 403);
  EXPECT_EQ(status_of(Admission::wrong_origin), 403);
  EXPECT_EQ(status_of(Admission::not_found), 404);
  EXPECT_EQ(status_of(Admission::wrong_method), 405);
}

}  // namespace
}  // namespace pq
