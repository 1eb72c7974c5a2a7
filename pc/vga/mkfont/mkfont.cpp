// Build-time tool: turns PSF console fonts (version 1 or 2, gzip'ed, with a
// Unicode table) into the adapter's 8x16 code page 437 font as C++ data.
// Each character comes from the first font that has its glyph; the Linux
// console's fonts each lack some of the code page's pictographs. A
// character no font has stays blank (with a warning).
//
//   mkfont OUT.cpp FONT.psf.gz [MORE.psf.gz ...]
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Code {
  uint32_t first, second;
};
// Code page 437 as Unicode: the glyphs of the control codes 00h-1Fh and of
// 7Fh-FFh (20h-7Eh are ASCII), with a second choice where fonts differ in
// which form they carry.
const Code cp437_low[] = {
    {0x0020, 0}, {0x263A, 0}, {0x263B, 0}, {0x2665, 0},      {0x2666, 0},      {0x2663, 0},
    {0x2660, 0}, {0x2022, 0}, {0x25D8, 0}, {0x25CB, 0},      {0x25D9, 0},      {0x2642, 0},
    {0x2640, 0}, {0x266A, 0}, {0x266B, 0}, {0x263C, 0x00A4}, {0x25BA, 0x25B6}, {0x25C4, 0x25C0},
    {0x2195, 0}, {0x203C, 0}, {0x00B6, 0}, {0x00A7, 0},      {0x25AC, 0},      {0x21A8, 0},
    {0x2191, 0}, {0x2193, 0}, {0x2192, 0}, {0x2190, 0},      {0x221F, 0},      {0x2194, 0},
    {0x25B2, 0}, {0x25BC, 0},
};
const Code cp437_high[] = {
    {0x2302, 0},      {0x00C7, 0},      {0x00FC, 0},      {0x00E9, 0},      {0x00E2, 0},
    {0x00E4, 0},      {0x00E0, 0},      {0x00E5, 0},      {0x00E7, 0},      {0x00EA, 0},
    {0x00EB, 0},      {0x00E8, 0},      {0x00EF, 0},      {0x00EE, 0},      {0x00EC, 0},
    {0x00C4, 0},      {0x00C5, 0},      {0x00C9, 0},      {0x00E6, 0},      {0x00C6, 0},
    {0x00F4, 0},      {0x00F6, 0},      {0x00F2, 0},      {0x00FB, 0},      {0x00F9, 0},
    {0x00FF, 0},      {0x00D6, 0},      {0x00DC, 0},      {0x00A2, 0},      {0x00A3, 0},
    {0x00A5, 0},      {0x20A7, 0},      {0x0192, 0},      {0x00E1, 0},      {0x00ED, 0},
    {0x00F3, 0},      {0x00FA, 0},      {0x00F1, 0},      {0x00D1, 0},      {0x00AA, 0},
    {0x00BA, 0},      {0x00BF, 0},      {0x2310, 0},      {0x00AC, 0},      {0x00BD, 0},
    {0x00BC, 0},      {0x00A1, 0},      {0x00AB, 0},      {0x00BB, 0},      {0x2591, 0},
    {0x2592, 0},      {0x2593, 0},      {0x2502, 0},      {0x2524, 0},      {0x2561, 0},
    {0x2562, 0},      {0x2556, 0},      {0x2555, 0},      {0x2563, 0},      {0x2551, 0},
    {0x2557, 0},      {0x255D, 0},      {0x255C, 0},      {0x255B, 0},      {0x2510, 0},
    {0x2514, 0},      {0x2534, 0},      {0x252C, 0},      {0x251C, 0},      {0x2500, 0},
    {0x253C, 0},      {0x255E, 0},      {0x255F, 0},      {0x255A, 0},      {0x2554, 0},
    {0x2569, 0},      {0x2566, 0},      {0x2560, 0},      {0x2550, 0},      {0x256C, 0},
    {0x2567, 0},      {0x2568, 0},      {0x2564, 0},      {0x2565, 0},      {0x2559, 0},
    {0x2558, 0},      {0x2552, 0},      {0x2553, 0},      {0x256B, 0},      {0x256A, 0},
    {0x2518, 0},      {0x250C, 0},      {0x2588, 0},      {0x2584, 0},      {0x258C, 0},
    {0x2590, 0},      {0x2580, 0},      {0x03B1, 0},      {0x00DF, 0x03B2}, {0x0393, 0},
    {0x03C0, 0},      {0x03A3, 0},      {0x03C3, 0},      {0x00B5, 0x03BC}, {0x03C4, 0},
    {0x03A6, 0},      {0x0398, 0},      {0x03A9, 0x2126}, {0x03B4, 0},      {0x221E, 0},
    {0x03C6, 0x2205}, {0x03B5, 0x2208}, {0x2229, 0},      {0x2261, 0},      {0x00B1, 0},
    {0x2265, 0},      {0x2264, 0},      {0x2320, 0},      {0x2321, 0},      {0x00F7, 0},
    {0x2248, 0},      {0x00B0, 0},      {0x2219, 0x00B7}, {0x00B7, 0x2219}, {0x221A, 0},
    {0x207F, 0},      {0x00B2, 0},      {0x25A0, 0},      {0x00A0, 0x0020},
};
static_assert(sizeof cp437_low / sizeof cp437_low[0] == 32);
static_assert(sizeof cp437_high / sizeof cp437_high[0] == 129);

bool read_gz(const char* path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  gzclose(f);
  return n == 0;
}

uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
         uint32_t(d[at + 3]) << 24;
}

struct Font {
  uint32_t glyphs = 0, height = 0, bytes_per_glyph = 0;
  size_t glyph_at = 0;
  std::map<uint32_t, uint32_t> by_code;  // Unicode -> glyph
};

// Decodes one UTF-8 sequence of a PSF2 table; 0 on a malformed one.
uint32_t utf8(const std::vector<uint8_t>& d, size_t& i, size_t end) {
  const uint8_t c = d[i++];
  int more = c < 0x80             ? 0
             : (c & 0xE0) == 0xC0 ? 1
             : (c & 0xF0) == 0xE0 ? 2
             : (c & 0xF8) == 0xF0 ? 3
                                  : -1;
  if (more < 0) return 0;
  uint32_t v = more == 0 ? c : c & (0x3F >> more);
  for (; more > 0; --more) {
    if (i >= end || (d[i] & 0xC0) != 0x80) return 0;
    v = v << 6 | (d[i++] & 0x3F);
  }
  return v;
}

bool parse(const std::vector<uint8_t>& d, Font& f, std::string& error) {
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const uint8_t mode = d[2];
    f.glyphs = (mode & 1) ? 512 : 256;
    f.height = f.bytes_per_glyph = d[3];
    f.glyph_at = 4;
    if (!(mode & 2)) return error = "font has no Unicode table", false;
    size_t i = f.glyph_at + size_t(f.glyphs) * f.bytes_per_glyph;
    for (uint32_t g = 0; g < f.glyphs && i + 1 < d.size(); ++g) {
      bool sequence = false;
      while (i + 1 < d.size()) {
        const uint32_t u = d[i] | d[i + 1] << 8;
        i += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) sequence = true;
        if (!sequence) f.by_code.emplace(u, g);
      }
    }
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    const uint32_t header = le32(d, 8), flags = le32(d, 12);
    f.glyphs = le32(d, 16);
    f.bytes_per_glyph = le32(d, 20);
    f.height = le32(d, 24);
    const uint32_t width = le32(d, 28);
    if (width != 8) return error = "font is not 8 pixels wide", false;
    if (!(flags & 1)) return error = "font has no Unicode table", false;
    f.glyph_at = header;
    size_t i = f.glyph_at + size_t(f.glyphs) * f.bytes_per_glyph;
    for (uint32_t g = 0; g < f.glyphs && i < d.size(); ++g) {
      bool sequence = false;
      while (i < d.size()) {
        if (d[i] == 0xFF) {
          ++i;
          break;
        }
        if (d[i] == 0xFE) {
          sequence = true;
          ++i;
          continue;
        }
        const uint32_t u = utf8(d, i, d.size());
        if (!sequence && u) f.by_code.emplace(u, g);
      }
    }
  } else {
    return error = "not a PSF font", false;
  }
  if (f.height != 16 || f.bytes_per_glyph != 16) return error = "font is not 8x16", false;
  if (f.glyph_at + size_t(f.glyphs) * f.bytes_per_glyph > d.size())
    return error = "font file is cut short", false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: mkfont OUT.cpp FONT.psf.gz [MORE.psf.gz ...]\n");
    return 2;
  }
  std::vector<std::vector<uint8_t>> datas;
  std::vector<Font> fonts;
  for (int i = 2; i < argc; ++i) {
    std::vector<uint8_t> data;
    Font font;
    std::string error;
    if (!read_gz(argv[i], data)) {
      std::fprintf(stderr, "mkfont: cannot read %s\n", argv[i]);
      return 1;
    }
    if (!parse(data, font, error)) {
      std::fprintf(stderr, "mkfont: %s: %s\n", argv[i], error.c_str());
      return 1;
    }
    datas.push_back(std::move(data));
    fonts.push_back(std::move(font));
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::fprintf(stderr, "mkfont: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made by mkfont from console fonts. Do not edit.\n");
  std::fprintf(out, "#include \"pc/vga/font.h\"\n\nnamespace pc::vga {\n\n");
  std::fprintf(out, "const uint8_t font8x16[256][16] = {\n");
  for (int c = 0; c < 256; ++c) {
    const Code code = c < 0x20   ? cp437_low[c]
                      : c < 0x7F ? Code{uint32_t(c), 0}
                                 : cp437_high[c - 0x7F];
    const uint8_t* glyph = nullptr;
    for (size_t f = 0; f < fonts.size() && !glyph && c != 0; ++f) {
      for (uint32_t u : {code.first, code.second}) {
        auto it = u ? fonts[f].by_code.find(u) : fonts[f].by_code.end();
        if (it != fonts[f].by_code.end()) {
          glyph =
              datas[f].data() + fonts[f].glyph_at + size_t(it->second) * fonts[f].bytes_per_glyph;
          break;
        }
      }
    }
    if (c != 0 && !glyph)
      std::fprintf(stderr, "mkfont: no glyph for code %02Xh (U+%04X)\n", c, code.first);
    std::fprintf(out, "    {");
    for (int row = 0; row < 16; ++row)
      std::fprintf(out, "0x%02X%s", glyph ? glyph[row] : 0, row < 15 ? ", " : "");
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "};\n\n}  // namespace pc::vga\n");
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "mkfont: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
