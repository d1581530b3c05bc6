// What a browser, or anything else on the network, may send the web monitor: any request is
// admitted only with the token in its query and only for the page or the socket, and a socket
// only from the page's own origin; any key event gives keystrokes or nothing, never a fault.
//
// The input is lines: method, target, Host, Origin (an empty line for none), then a line whose
// first byte's bits are the WebSocket flag and the modifiers, then the key's code and its key.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/web/web_access.h"
#include "monitor/web/web_keys.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace pq;

constexpr std::string_view kToken = "00112233445566778899aabbccddeeff";

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  while (lines.size() < 7) {
    const size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  lines.resize(7);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> line = lines_of(pq::fuzz::as_text(data, size));
  const uint8_t flags = line[4].empty() ? 0 : static_cast<uint8_t>(line[4][0]);

  WebRequest request;
  request.method = line[0];
  request.target = line[1];
  request.host = line[2];
  if (!line[3].empty()) request.origin = line[3];
  request.websocket = (flags & 1) != 0;
  for (bool loopback_only : {true, false}) {
    const Admission admission = admit(request, kToken, loopback_only);
    if (admission == Admission::page || admission == Admission::socket) {
      const std::string_view target = request.target;
      const size_t question = target.find('?');
      FUZZ_CHECK(question != std::string_view::npos);
      const std::string_view path = target.substr(0, question);
      FUZZ_CHECK(target.find(std::string("token=") + std::string(kToken)) != std::string_view::npos);
      FUZZ_CHECK(request.method == "GET");
      FUZZ_CHECK(path == (admission == Admission::page ? kPagePath : kSocketPath));
      FUZZ_CHECK(request.websocket == (admission == Admission::socket));
      if (admission == Admission::socket) FUZZ_CHECK(request.origin == "http://" + request.host);
    } else {
      FUZZ_CHECK(status_of(admission) >= 400);
    }
  }

  WebKey key;
  key.down = (flags & 2) == 0;
  key.shift = (flags & 4) != 0;
  key.ctrl = (flags & 8) != 0;
  key.alt = (flags & 16) != 0;
  key.alt_graph = (flags & 32) != 0;
  key.caps_lock = (flags & 64) != 0;
  key.num_lock = (flags & 128) != 0;
  key.code = line[5];
  key.key = line[6];
  KeyboardInput input;
  const std::vector<KeyAction> actions = web_key_actions(input, key);
  FUZZ_CHECK(actions.size() <= key.key.size() + 1);
  return 0;
}
