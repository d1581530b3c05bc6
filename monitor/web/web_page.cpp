#include "monitor/web/web_page.h"

#include <string_view>

namespace pq {

extern const std::string_view kWebPageDocumentText;
extern const std::string_view kWebPageScriptText;

namespace {

void replace_all(std::string& text, std::string_view mark, std::string_view with) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size())) {
    text.replace(at, mark.size(), with);
  }
}

}  // namespace

std::string web_page(const std::string& nonce) {
  std::string page(kWebPageDocumentText);
  replace_all(page, "@NONCE@", nonce);
  // The script last: it is the project's own and holds no marks, but nothing in it is
  // replaced either way.
  const size_t at = page.find("@SCRIPT@");
  if (at != std::string::npos) page.replace(at, 8, kWebPageScriptText);
  return page;
}

}  // namespace pq
