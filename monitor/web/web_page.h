#pragma once
// The page the web monitor serves: the document with its script and style, built into the
// launcher from web_page.html and web_page.js.

#include <string>

namespace pq {

// The page, its script and style marked with `nonce` (the Content-Security-Policy's).
std::string web_page(const std::string& nonce);

}  // namespace pq
