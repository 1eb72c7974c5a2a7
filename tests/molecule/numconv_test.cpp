#include "molecule/numconv.h"

#include <gtest/gtest.h>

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

}  // namespace
