#include "molecule/numconv.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

struct IntegerCase {
  std::string field;
  int32_t value;
};

const IntegerCase integer_cases[] = {
    {"42", 42},
    {"  42", 42},  // leading blanks skipped
    {"42 ", 0},    // a trailing blank spoils it
    {"4 2", 0},
    {"", 0},
    {"    ", 0},
    {"+7", 7},
    {"-7", -7},
    {"  -1", -1},
    {"-", 0},
    {"+", 0},
    {"--1", 0},
    {"0012", 12},
    {"$1F", 31},
    {"$ff", 255},
    {"-$10", -16},
    {"$", 0},
    {"$G", 0},
    {"1F", 0},  // hex digits need the dollar
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"2147483648", 0},  // outside the signed 32-bit range
    {"-2147483649", 0},
    {"99999999999999999999", 0},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", 0},
    {"-$80000000", INT32_MIN},
    {"000000000000000000001", 1},
    {"1.0", 0},  // not an integer
    {"1e3", 0},
    {"\t5", 0},  // only blanks are skipped
    {"1000", 1000},
};

TEST(NumberConversion, Integers) {
  for (const IntegerCase& c : integer_cases) {
    SCOPED_TRACE("field \"" + c.field + "\"");
    EXPECT_EQ(molecule::to_integer(c.field), c.value);
  }
}

struct DecimalCase {
  std::string field;
  double value;
};

const DecimalCase decimal_cases[] = {
    {"1.5", 1.5},
    {" 1.5", 1.5},
    {"1.5 ", 0},
    {".75", 0.75},
    {"-.75", -0.75},
    {"+2.25", 2.25},
    {"3", 3},
    {"3.", 3},
    {"-123.456", -123.456},
    {"-123.4567", -123.4567},
    {"1e2", 100},
    {"1E+2", 100},
    {"2.5e-1", 0.25},
    {"1e", 0},  // exponent without digits
    {"1e+", 0},
    {"e2", 0},
    {".", 0},
    {"-", 0},
    {"", 0},
    {"   ", 0},
    {"1.2.3", 0},
    {"1,5", 0},
    {"$10", 0},    // hexadecimal is for integers only
    {"1e999", 0},  // beyond a double
    {"0.000", 0},
    {"  757", 757},
};

TEST(NumberConversion, Decimals) {
  for (const DecimalCase& c : decimal_cases) {
    SCOPED_TRACE("field \"" + c.field + "\"");
    EXPECT_DOUBLE_EQ(molecule::to_decimal(c.field), c.value);
  }
}

// The conversion for libraries without from_chars for doubles: the exact
// double of numbers whose rounding is hard (halfway cases, the edges of the
// range, long digit strings), and the same bits as from_chars wherever the
// library has it, over many generated numbers of every shape the readers
// pass on.
uint64_t bits_of(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct ExactCase {
  std::string number;
  double value;
};

const ExactCase exact_cases[] = {
    {"0.1", 0.1},
    {"9007199254740993", 9007199254740992.0},  // halfway: to even
    {"9007199254740995", 9007199254740996.0},
    {"2.2250738585072011e-308", 2.2250738585072011e-308},  // the largest subnormal's edge
    {"4.9406564584124654e-324", 4.9406564584124654e-324},  // the smallest subnormal
    {"2.4703282292062327e-324", 0},                        // just under half of it
    {"1.7976931348623157e308", 1.7976931348623157e308},
    {"1e400", HUGE_VAL},
    {"0.30000000000000000000000000000000000000000001", 0.3},
    {"123456789012345678901234567890", 123456789012345678901234567890.0},
    {"1.", 1},
    {".5", 0.5},
    {"5E-1", 0.5},
    {"000000000000000000000000000000000001.25e0", 1.25},
};

TEST(NumberConversion, DecimalsWithoutFromChars) {
  for (const ExactCase& c : exact_cases) {
    SCOPED_TRACE("number \"" + c.number + "\"");
    EXPECT_EQ(bits_of(molecule::decimal_by_strtod(c.number)), bits_of(c.value));
  }
}

#if defined(__cpp_lib_to_chars)
TEST(NumberConversion, DecimalsWithoutFromCharsAgreeWithIt) {
  std::mt19937 random(1994);
  auto digits = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += char('0' + random() % 10);
    return text;
  };
  for (int n = 0; n < 20000; ++n) {
    std::string number = digits(1 + int(random() % 20));
    if (random() % 2) {
      number += '.';
      number += digits(int(random() % 20));
    }
    if (random() % 3 == 0) {
      number += random() % 2 ? "e" : "E";
      if (random() % 2) number += random() % 2 ? "-" : "+";
      number += std::to_string(random() % 330);
    }
    double expected = 0;
    std::from_chars(number.data(), number.data() + number.size(), expected);
    SCOPED_TRACE("number \"" + number + "\"");
    const double value = molecule::decimal_by_strtod(number);
    // Where from_chars says out of range it leaves its result alone: both
    // ways then end as 0 in the field.
    if (!std::isfinite(value) || value == 0) {
      EXPECT_EQ(molecule::to_decimal(number), 0.0);
    } else {
      ASSERT_EQ(bits_of(value), bits_of(expected));
    }
  }
}
#endif

}  // namespace
