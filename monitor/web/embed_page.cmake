# Builds the web page into the launcher: PAGE (the document, with @SCRIPT@ where the script
# goes) and SCRIPT become one C++ source holding both as byte arrays, so no file is read at
# run time and none can be swapped.
file(READ "${PAGE}" page_hex HEX)
file(READ "${SCRIPT}" script_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," page_bytes "${page_hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," script_bytes "${script_hex}")
file(WRITE "${OUTPUT}.new" "// Made at build time from web_page.html and web_page.js.
#include <string_view>
namespace pq {
extern const char kWebPageDocument[] = {${page_bytes} 0};
extern const char kWebPageScript[] = {${script_bytes} 0};
extern const std::string_view kWebPageDocumentText(kWebPageDocument, sizeof kWebPageDocument - 1);
extern const std::string_view kWebPageScriptText(kWebPageScript, sizeof kWebPageScript - 1);
}  // namespace pq
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
