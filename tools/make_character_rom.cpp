// Builds the adapter's character ROM from Debian's 8 x 8 console fonts.
//
//   make_character_rom [--report] OUTPUT.cpp PACKAGE=FONT.psf.gz ...
//
// Every code page 437 code takes its glyph from the first font, in the order given, whose
// Unicode table has the code's character; a few glyphs are drawn here by hand instead. The
// output defines pq::kCharacterRom. With --report, the source of every glyph is listed on
// standard output.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/code_page_437.h"

namespace {

using Glyph = std::array<uint8_t, 8>;

// Glyphs drawn here by hand, on the same 8 x 8 grid as the fonts' own (top row first, leftmost
// pixel in the high bit). Two kinds:
// - characters that none of Debian's 8 x 8 fonts has: the peseta sign, the reversed not sign,
//   infinity, intersection and identical-to;
// - the Greek letters of code page 437. The 8 x 8 VGA fonts list them in their Unicode tables,
//   but their bitmaps there are other characters' shapes (alpha is drawn as sharp s, pi as three
//   bars, omega as a box corner), so they are never taken from a font.
const std::map<char32_t, Glyph> kHandDrawn = {
    {U'₧', {0xF0, 0xD8, 0xDA, 0xF7, 0xC2, 0xC2, 0xC1, 0x00}},
    {U'⌐', {0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00}},
    {U'∞', {0x00, 0x00, 0x76, 0xDB, 0xDB, 0x6E, 0x00, 0x00}},
    {U'∩', {0x00, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00}},
    {U'≡', {0x00, 0x7E, 0x00, 0x7E, 0x00, 0x7E, 0x00, 0x00}},
    {U'α', {0x00, 0x00, 0x76, 0xDC, 0xC8, 0xDC, 0x76, 0x00}},
    {U'Γ', {0xFE, 0xC6, 0xC0, 0xC0, 0xC0, 0xC0, 0xC0, 0x00}},
    {U'π', {0x00, 0xFE, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x00}},
    {U'Σ', {0xFE, 0xC6, 0x60, 0x30, 0x60, 0xC6, 0xFE, 0x00}},
    {U'σ', {0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0x70, 0x00}},
    {U'τ', {0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x00}},
    {U'Φ', {0x18, 0x7E, 0xDB, 0xDB, 0xDB, 0x7E, 0x18, 0x00}},
    {U'Θ', {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00}},
    {U'Ω', {0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}},
    {U'δ', {0x3C, 0x60, 0x30, 0x7C, 0xCC, 0xCC, 0x78, 0x00}},
    {U'φ', {0x03, 0x06, 0x7E, 0xDB, 0xDB, 0x7E, 0x60, 0xC0}},
    {U'ε', {0x38, 0x60, 0xC0, 0xF8, 0xC0, 0x60, 0x38, 0x00}},
};

struct Font {
  std::string name;
  std::vector<Glyph> glyphs;
  // The single characters (not the combining sequences) that each glyph's Unicode table entry
  // lists, in the table's order.
  std::vector<std::vector<char32_t>> characters_of;
  std::map<char32_t, int> glyph_of;  // the glyph that shows each code page 437 character
};

std::vector<uint8_t> read_gzip_file(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 65536> chunk{};
  int got = 0;
  while ((got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  bool failed = got < 0;
  gzclose(file);
  if (failed) throw std::runtime_error("cannot decompress " + path);
  return bytes;
}

class ByteReader {
 public:
  ByteReader(const std::vector<uint8_t>& bytes, std::string name)
      : bytes_(bytes), name_(std::move(name)) {}
  bool at_end() const { return position_ >= bytes_.size(); }
  size_t position() const { return position_; }
  void seek(size_t position) {
    if (position > bytes_.size()) fail("truncated");
    position_ = position;
  }
  uint8_t u8() {
    if (at_end()) fail("truncated");
    return bytes_[position_++];
  }
  uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
  uint32_t u32() {
    uint32_t low = u16();
    return low | (static_cast<uint32_t>(u16()) << 16);
  }
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error(name_ + ": " + why);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  std::string name_;
  size_t position_ = 0;
};

Glyph read_glyph(ByteReader& reader) {
  Glyph glyph{};
  for (uint8_t& row : glyph) row = reader.u8();
  return glyph;
}

void claim(Font& font, char32_t character, int glyph) {
  font.characters_of.resize(font.glyphs.size());
  font.characters_of[static_cast<size_t>(glyph)].push_back(character);
}

bool is_code_page_437_character(char32_t character) {
  for (int code = 1; code < 256; ++code) {
    if (pq::unicode_of_cp437(static_cast<uint8_t>(code)) == character) return true;
  }
  return false;
}

// Fonts list stand-ins in their Unicode tables: a font without double-line box drawing lets its
// single-line corner stand for the double one, and its arrows for the triangles. A glyph
// therefore shows only the first code page 437 character of its entry; the others are looked up
// in the next font.
void index_code_page_437(Font& font) {
  for (size_t glyph = 0; glyph < font.characters_of.size(); ++glyph) {
    for (char32_t character : font.characters_of[glyph]) {
      if (!is_code_page_437_character(character)) continue;
      font.glyph_of.emplace(character, static_cast<int>(glyph));  // an earlier glyph keeps it
      break;
    }
  }
}

// PSF version 1: a 4-byte header, 256 or 512 glyphs, then per glyph a list of UCS-2 values ended
// by 0xFFFF, in which 0xFFFE starts the combining sequences (not single characters).
void read_psf1(ByteReader& reader, Font& font) {
  reader.seek(2);
  uint8_t mode = reader.u8();
  uint8_t height = reader.u8();
  if (height != 8) reader.fail("not an 8 x 8 font");
  int count = (mode & 0x01) ? 512 : 256;
  for (int i = 0; i < count; ++i) font.glyphs.push_back(read_glyph(reader));
  if ((mode & 0x02) == 0) reader.fail("has no Unicode table");
  for (int glyph = 0; glyph < count; ++glyph) {
    bool in_sequences = false;
    for (uint16_t value = reader.u16(); value != 0xFFFF; value = reader.u16()) {
      if (value == 0xFFFE) in_sequences = true;
      else if (!in_sequences) claim(font, value, glyph);
    }
  }
}

char32_t read_utf8(ByteReader& reader, uint8_t first) {
  int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
  char32_t value = first & (0x3F >> more);
  for (int i = 0; i < more; ++i) value = (value << 6) | (reader.u8() & 0x3F);
  return value;
}

// PSF version 2: a header with the glyph count and size, then per glyph a UTF-8 list ended by
// 0xFF, in which 0xFE starts the combining sequences.
void read_psf2(ByteReader& reader, Font& font) {
  reader.seek(4);
  reader.u32();  // version
  uint32_t header_size = reader.u32();
  uint32_t flags = reader.u32();
  uint32_t count = reader.u32();
  uint32_t glyph_size = reader.u32();
  uint32_t height = reader.u32();
  uint32_t width = reader.u32();
  if (height != 8 || width != 8 || glyph_size != 8) reader.fail("not an 8 x 8 font");
  if ((flags & 0x01) == 0) reader.fail("has no Unicode table");
  reader.seek(header_size);
  for (uint32_t i = 0; i < count; ++i) font.glyphs.push_back(read_glyph(reader));
  for (int glyph = 0; glyph < static_cast<int>(count); ++glyph) {
    bool in_sequences = false;
    for (uint8_t byte = reader.u8(); byte != 0xFF; byte = reader.u8()) {
      if (byte == 0xFE) in_sequences = true;
      else {
        char32_t character = read_utf8(reader, byte);
        if (!in_sequences) claim(font, character, glyph);
      }
    }
  }
}

Font read_font(const std::string& path) {
  std::vector<uint8_t> bytes = read_gzip_file(path);
  Font font;
  font.name = path.substr(path.find_last_of('/') + 1);
  ByteReader reader(bytes, font.name);
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    read_psf1(reader, font);
  } else if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A &&
             bytes[3] == 0x86) {
    read_psf2(reader, font);
  } else {
    reader.fail("not a PSF font");
  }
  index_code_page_437(font);
  return font;
}

struct RomEntry {
  Glyph glyph{};
  std::string source;
};

std::optional<RomEntry> find_glyph(uint8_t code, const std::vector<Font>& fonts) {
  // Code 0 and the no-break space are blank cells whatever a font draws for them.
  if (code == 0 || code == 255) return RomEntry{Glyph{}, "blank"};
  char32_t character = pq::unicode_of_cp437(code);
  auto drawn = kHandDrawn.find(character);
  if (drawn != kHandDrawn.end()) return RomEntry{drawn->second, "drawn by hand"};
  for (const Font& font : fonts) {
    auto found = font.glyph_of.find(character);
    if (found != font.glyph_of.end()) {
      return RomEntry{font.glyphs[static_cast<size_t>(found->second)], font.name};
    }
  }
  return std::nullopt;
}

std::vector<RomEntry> build_rom(const std::vector<Font>& fonts) {
  std::vector<RomEntry> rom;
  std::string missing;
  for (int code = 0; code < 256; ++code) {
    std::optional<RomEntry> entry = find_glyph(static_cast<uint8_t>(code), fonts);
    if (entry) {
      rom.push_back(*entry);
      continue;
    }
    char name[40];
    std::snprintf(name, sizeof name, " %d (U+%04X)", code,
                  static_cast<unsigned>(pq::unicode_of_cp437(static_cast<uint8_t>(code))));
    missing += name;
  }
  if (!missing.empty()) throw std::runtime_error("no font has the glyph of code" + missing);
  return rom;
}

// Written beside the output and renamed at the end, so that a failed run leaves no half-written
// source behind for the build to take as up to date.
void write_rom(const std::string& path, const std::vector<RomEntry>& rom) {
  const std::string partial = path + ".partial";
  std::ofstream out(partial);
  if (!out) throw std::runtime_error("cannot write " + partial);
  out << "// Generated at build time by tools/make_character_rom from Debian's console fonts.\n"
         "#include \"machine/character_rom.h\"\n\n"
         "namespace pq {\n\n"
         "const uint8_t kCharacterRom[256][8] = {\n";
  for (size_t code = 0; code < rom.size(); ++code) {
    out << "    {";
    for (size_t row = 0; row < 8; ++row) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", rom[code].glyph[row]);
      out << (row ? ", " : "") << byte;
    }
    char comment[64];
    std::snprintf(comment, sizeof comment, "},  // %3zu U+%04X ", code,
                  static_cast<unsigned>(pq::unicode_of_cp437(static_cast<uint8_t>(code))));
    out << comment << rom[code].source << "\n";
  }
  out << "};\n\n}  // namespace pq\n";
  out.close();
  if (!out || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool report = !args.empty() && args.front() == "--report";
  if (report) args.erase(args.begin());
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: make_character_rom [--report] OUTPUT.cpp PACKAGE=FONT...\n");
    return 2;
  }
  try {
    std::vector<Font> fonts;
    for (size_t i = 1; i < args.size(); ++i) {
      size_t equals = args[i].find('=');
      std::string package = args[i].substr(0, equals);
      std::string path = args[i].substr(equals + 1);
      if (!std::ifstream(path)) {
        throw std::runtime_error("the font " + path + " is missing: install the Debian package " +
                                 package);
      }
      fonts.push_back(read_font(path));
    }
    std::vector<RomEntry> rom = build_rom(fonts);
    if (report) {
      for (int code = 0; code < 256; ++code) {
        std::printf("%3d U+%04X %s\n", code,
                    static_cast<unsigned>(pq::unicode_of_cp437(static_cast<uint8_t>(code))),
                    rom[static_cast<size_t>(code)].source.c_str());
      }
    }
    write_rom(args[0], rom);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_character_rom: %s\n", error.what());
    return 1;
  }
  return 0;
}
