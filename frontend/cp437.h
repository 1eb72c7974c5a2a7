// Code page 437, the text screen's character set, to and from Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

// The Unicode character the text mode shows for a code (0 shows as blank).
char32_t cp437_to_unicode(uint8_t code);
// The code of a Unicode character, when code page 437 has it.
std::optional<uint8_t> unicode_to_cp437(char32_t c);

void append_utf8(std::string& out, char32_t c);
// Decodes UTF-8; false on a malformed sequence.
bool decode_utf8(std::string_view text, std::vector<char32_t>& out);

}  // namespace frontend
