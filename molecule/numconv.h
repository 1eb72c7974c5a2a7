// The number conversion rule of every numeric field in the text files:
// leading blanks skipped, the number must run to the end of its field,
// anything else gives 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace molecule {

int32_t to_integer(std::string_view field);  // sign, digits or $hex; outside 32 bits: 0
double to_decimal(std::string_view field);

// The value of a well-formed unsigned decimal number (digits, point,
// exponent) by the C library, for standard libraries whose from_chars
// takes no double; to_decimal uses it there.
double decimal_by_strtod(std::string_view number);

}  // namespace molecule
