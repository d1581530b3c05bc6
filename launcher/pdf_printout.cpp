#include "launcher/pdf_printout.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "launcher/pdf_writer_module.h"
#include "machine/code_page_437.h"
#include "monitor/typed_text.h"

namespace pq {
namespace {

namespace fs = std::filesystem;

constexpr size_t kReasonSize = 512;

// The writer of each folder it was loaded from, loaded once and kept to the process's end:
// cairo and fontconfig do not take being unloaded well. A writer that could not be loaded is
// tried again at the next call, so a suite mended while it runs prints again.
const PqPdfWriter* load_writer(const fs::path& programs_folder, std::string* problem) {
  static std::mutex mutex;
  static std::map<fs::path, const PqPdfWriter*> loaded;
  std::lock_guard lock(mutex);
  const fs::path file = programs_folder / kPdfWriterFile;
  if (auto known = loaded.find(file); known != loaded.end()) return known->second;
  // Only the suite's own file: an absolute path, so the loader searches no folder for it.
  if (!file.is_absolute() || access(file.c_str(), R_OK) != 0) {
    *problem = "the suite's PDF writer " + file.string() +
               " is missing (the suite is not installed whole), so no PDF can be drawn";
    return nullptr;
  }
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    *problem = "cannot load the suite's PDF writer " + file.string() + ": " +
               (why != nullptr ? why : "unknown reason") + ", so no PDF can be drawn";
    return nullptr;
  }
  auto entry = reinterpret_cast<PqPdfWriterEntry>(dlsym(module, PQ_PDF_WRITER_ENTRY));
  const PqPdfWriter* writer = entry != nullptr ? entry() : nullptr;
  if (writer == nullptr || writer->version != PQ_PDF_WRITER_VERSION) {
    dlclose(module);
    *problem = "the suite's PDF writer " + file.string() +
               " is of another version of the suite, so no PDF can be drawn";
    return nullptr;
  }
  loaded.emplace(file, writer);
  return writer;
}

std::string unicode_of(const std::string& codes) {
  std::string text;
  for (char code : codes) append_utf8(text, unicode_of_cp437(static_cast<uint8_t>(code)));
  return text;
}

}  // namespace

std::optional<std::string> pdf_printout_unavailable(const fs::path& programs_folder) {
  std::string problem;
  const PqPdfWriter* writer = load_writer(programs_folder, &problem);
  if (writer == nullptr) return problem;
  char why[kReasonSize] = "";
  if (writer->can_draw(why, sizeof why) == 0) return std::string(why);
  return std::nullopt;
}

std::optional<std::string> write_pdf_printout(const fs::path& programs_folder,
                                              const std::vector<PrintedPage>& pages,
                                              const std::string& title, int fd) {
  std::string problem;
  const PqPdfWriter* writer = load_writer(programs_folder, &problem);
  if (writer == nullptr) return problem;
  // Every text first, so that the passes can point into them.
  std::vector<std::string> texts;
  for (const PrintedPage& page : pages) {
    for (const PrintedLine& line : page.lines) {
      for (const std::string& pass : line.passes) texts.push_back(unicode_of(pass));
    }
  }
  std::vector<PqPdfPass> passes;
  passes.reserve(texts.size());
  for (size_t page = 0, text = 0; page < pages.size(); ++page) {
    for (size_t line = 0; line < pages[page].lines.size(); ++line) {
      for (size_t pass = 0; pass < pages[page].lines[line].passes.size(); ++pass) {
        passes.push_back(PqPdfPass{page, line, texts[text++].c_str()});
      }
    }
  }
  char why[kReasonSize] = "";
  if (writer->write(passes.data(), passes.size(), pages.size(), title.c_str(), fd, why, sizeof why) == 0) {
    return std::string(why);
  }
  return std::nullopt;
}

}  // namespace pq
