/*
 * Tests how the machine's settings are read from environment variables: the defaults, the accepted
 * values, and the message for a refused one. read_settings returns a value that is empty on
 * failure and puts the reason in `error`. The environment belongs to the whole process, so the
 * fixture clears the listed variables before each test, and the tables set one variable at a time
 * and unset it again.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "pc/settings.h"
#include "pc/testing/adapters.h"
#include "tests/support/cleared_env.h"

namespace {

// The fixture clears just these names. A setting missing from the list could leak in from the
// outer environment and upset the defaults test.
const char* const variables[] = {"KALOSKOP_ADAPTER", "KALOSKOP_VIDEOMEM", "KALOSKOP_VBE",
                                 "KALOSKOP_MOUSE", "KALOSKOP_CPU"};

// Each case starts from an environment without KALOSKOP_* settings and
// leaves the outer environment as it found it.
class SettingsEnv : public ::testing::Test {
 protected:
  testsupport::ClearedEnv env{variables};
};

TEST_F(SettingsEnv, DefaultsWithNothingSet) {
  std::string error;
  auto s = pc::read_settings(error);
  // Stops the test here on failure, since the lines below dereference the result.
  ASSERT_TRUE(s);
  EXPECT_EQ(s->adapter, pc::Adapter::et4000);
  EXPECT_EQ(s->videomem_kb, 1024);
  EXPECT_EQ(s->vbe_gran_kb, 64);
  EXPECT_TRUE(s->mouse);
  EXPECT_EQ(s->cpu, pc::Cpu::i386);
}

struct Good {
  const char* variable;
  const char* value;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*check)(const pc::Settings&);
};

TEST_F(SettingsEnv, AcceptsEveryListedValue) {
  const Good cases[] = {
      {"KALOSKOP_ADAPTER", "s3-911a",
       [](const pc::Settings& s) { EXPECT_EQ(s.adapter, pc::Adapter::s3_911a); }},
      {"KALOSKOP_ADAPTER", "vga",
       [](const pc::Settings& s) { EXPECT_EQ(s.adapter, pc::Adapter::vga); }},
      {"KALOSKOP_ADAPTER", "wd90c2x",
       [](const pc::Settings& s) { EXPECT_EQ(s.adapter, pc::Adapter::wd90c2x); }},
      {"KALOSKOP_VIDEOMEM", "256", [](const pc::Settings& s) { EXPECT_EQ(s.videomem_kb, 256); }},
      {"KALOSKOP_VIDEOMEM", "768", [](const pc::Settings& s) { EXPECT_EQ(s.videomem_kb, 768); }},
      {"KALOSKOP_VBE", "none", [](const pc::Settings& s) { EXPECT_EQ(s.vbe_gran_kb, 0); }},
      {"KALOSKOP_VBE", "4", [](const pc::Settings& s) { EXPECT_EQ(s.vbe_gran_kb, 4); }},
      {"KALOSKOP_VBE", "1", [](const pc::Settings& s) { EXPECT_EQ(s.vbe_gran_kb, 1); }},
      {"KALOSKOP_VBE", "24", [](const pc::Settings& s) { EXPECT_EQ(s.vbe_gran_kb, 24); }},
      {"KALOSKOP_VBE", "64", [](const pc::Settings& s) { EXPECT_EQ(s.vbe_gran_kb, 64); }},
      {"KALOSKOP_MOUSE", "off", [](const pc::Settings& s) { EXPECT_FALSE(s.mouse); }},
      {"KALOSKOP_CPU", "286", [](const pc::Settings& s) { EXPECT_EQ(s.cpu, pc::Cpu::i286); }},
      {"KALOSKOP_CPU", "8086", [](const pc::Settings& s) { EXPECT_EQ(s.cpu, pc::Cpu::i8086); }},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    // The last argument lets setenv replace a value that is already there.
    setenv(c.variable, c.value, 1);
    std::string error;
    auto s = pc::read_settings(error);
    ASSERT_TRUE(s) << error;
    // Success must leave no message behind.
    EXPECT_TRUE(error.empty());
    c.check(*s);
    unsetenv(c.variable);
  }
}

TEST_F(SettingsEnv, EveryAdapterNameReadsBack) {
  // Writes each adapter's name and reads it back, so the names given by adapter_name and those
  // accepted by read_settings cannot drift apart.
  for (pc::Adapter adapter : pc::testing::all_adapters) {
    setenv("KALOSKOP_ADAPTER", pc::adapter_name(adapter), 1);
    std::string error;
    auto s = pc::read_settings(error);
    ASSERT_TRUE(s) << pc::adapter_name(adapter);
    EXPECT_EQ(s->adapter, adapter);
  }
}

TEST_F(SettingsEnv, RejectsValuesOutsideTheirList) {
  struct Bad {
    const char* variable;
    const char* value;
    const char* named_value;  // one of the values the message must list
  };
  // Values must match exactly: capitals, a unit suffix, a sign, a fraction or leading zeros are
  // refused. For KALOSKOP_VBE, 0 and 65 lie just outside the numbers 1 to 64, and 0 does not stand
  // in for "none".
  const Bad cases[] = {
      {"KALOSKOP_ADAPTER", "et5000", "trident8900c"},
      {"KALOSKOP_ADAPTER", "ET4000", "et4000"},
      {"KALOSKOP_VIDEOMEM", "2048", "768"},
      {"KALOSKOP_VIDEOMEM", "1024k", "1024"},
      {"KALOSKOP_VBE", "0", "none"},
      {"KALOSKOP_VBE", "65", "64"},
      {"KALOSKOP_VBE", "-4", "none"},
      {"KALOSKOP_VBE", "4.5", "none"},
      {"KALOSKOP_VBE", "004", "none"},
      {"KALOSKOP_MOUSE", "yes", "off"},
      {"KALOSKOP_CPU", "486", "8086"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    setenv(c.variable, c.value, 1);
    std::string error;
    EXPECT_FALSE(pc::read_settings(error));
    // The message must help the user mend the setting: it names the variable, lists values that
    // would work, and stays on one line.
    EXPECT_NE(error.find(c.variable), std::string::npos) << error;
    EXPECT_NE(error.find(c.named_value), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    unsetenv(c.variable);
  }
}

}  // namespace
