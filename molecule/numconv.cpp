#include "molecule/numconv.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace molecule {

namespace {

std::string_view skip_blanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int32_t to_integer(std::string_view field) {
  std::string_view s = skip_blanks(field);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == s.size()) return 0;  // no digits at all
  // The magnitude may reach 2^31 (for the most negative value); anything
  // beyond that is out of range however many digits follow.
  constexpr int64_t limit = int64_t(1) << 31;
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    int d = base == 16 ? hex_digit(s[i]) : (is_digit(s[i]) ? s[i] - '0' : -1);
    if (d < 0) return 0;  // a trailing character spoils the number
    magnitude = magnitude * base + d;
    if (magnitude > limit) return 0;
  }
  if (negative) return int32_t(-magnitude);
  return magnitude == limit ? 0 : int32_t(magnitude);
}

double to_decimal(std::string_view field) {
  std::string_view s = skip_blanks(field);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t number_start = i;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return 0;
  }
  if (i != s.size()) return 0;

  // The text is well formed; from_chars does the rounding (and knows no
  // locale). A value beyond the range of a double gives 0 like any other
  // unconvertible field.
  std::string_view number = s.substr(number_start);
  double value = 0;
#if defined(__cpp_lib_to_chars)
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc{} || end != number.data() + number.size()) return 0;
#else
  value = decimal_by_strtod(number);
#endif
  if (!std::isfinite(value)) return 0;
  return negative ? -value : value;
}

double decimal_by_strtod(std::string_view number) {
  // strtod reads the decimal point of the C locale, which the program never
  // leaves; it rounds correctly, as from_chars does. Underflow gives the
  // nearest double (0 or subnormal) and overflow infinity, as from the
  // other path.
  const std::string text(number);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return 0;
  return value;
}

}  // namespace molecule
