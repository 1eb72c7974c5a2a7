/*
 * Maps code page 437 to Unicode through two tables, with printable ASCII passing straight through,
 * and finds the reverse by searching the forward mapping, so one change to a table serves both
 * directions. The UTF-8 functions work on char32_t and do not touch the tables.
 */
#include "frontend/cp437.h"

namespace frontend {

namespace {

// The glyphs of the control codes, then the upper half.
constexpr char16_t low[33] = u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
// Indexed by the code minus 128; the extra element is the terminator.
constexpr char16_t high[129] =
    u"ÇüéâäàåçêëèïîìÄÅ"
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩"
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

}  // namespace

char32_t cp437_to_unicode(uint8_t code) {
  if (code < 32) return low[code];
  if (code == 127) return U'⌂';
  if (code < 128) return code;
  return high[code - 128];
}

std::optional<uint8_t> unicode_to_cp437(char32_t c) {
  // Space is answered here as 32; the search would find code 0 first, which also shows as blank.
  if (c >= 32 && c < 127) return uint8_t(c);
  for (int code = 0; code < 256; ++code) {
    if (cp437_to_unicode(uint8_t(code)) == c) return uint8_t(code);
  }
  return std::nullopt;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+263A, for example, becomes E2 98 BA.
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Appends to out without clearing it; on false, the characters before the bad sequence stay there.
bool decode_utf8(std::string_view text, std::vector<char32_t>& out) {
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    int more = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      more = 1, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      more = 2, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      more = 3, c = lead & 0x07;
    } else {
      return false;
    }
    if (i + size_t(more) >= text.size() && more > 0) return false;
    for (int k = 1; k <= more; ++k) {
      const uint8_t next = uint8_t(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    static constexpr char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    // C0 80 gives 0, less than the 0x80 a two-byte form must reach, so it is refused.
    if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
    out.push_back(c);
    i += size_t(more) + 1;
  }
  return true;
}

}  // namespace frontend
