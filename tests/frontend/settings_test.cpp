/*
 * Checks how environment variables become the front end's settings: the defaults, the accepted
 * values and the exact wording of a refusal. Each case changes the process's real environment,
 * calls frontend::read_settings and looks at the settings or the error string it gives back. The
 * environment is shared state, so the table-driven cases unset their variable after each row, and
 * the fixture clears the names before a case begins.
 */
#include "frontend/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/support/cleared_env.h"

namespace {

// Both the fixture and the defaults case work from this list; a variable left out would keep its
// value from the outer shell during the cases.
const char* const variables[] = {"KALOSKOP_DISPLAY", "KALOSKOP_SCRIPT", "KALOSKOP_SHOTS",
                                 "KALOSKOP_SCALE", "KALOSKOP_STATS"};

// Each case starts from an environment without the front end's settings
// and leaves the outer environment as it found it.
class FrontendSettings : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each case, so a variable left set when an ASSERT returns
  // early does not reach the next one.
  testsupport::ClearedEnv env{variables};
};

TEST_F(FrontendSettings, DefaultsWithNothingSetOrEmpty) {
  // The cast gives both elements one type; a bare nullptr beside "" would not deduce.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(value == nullptr ? "unset" : "empty");
    for (const char* v : variables) value ? (void)setenv(v, value, 1) : (void)unsetenv(v);
    std::string error;
    auto s = frontend::read_settings(error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->display, frontend::Display::window);
    EXPECT_TRUE(s->script.empty());
    EXPECT_TRUE(s->shots.empty());
    EXPECT_EQ(s->scale, frontend::Scale::sharp);
    EXPECT_FALSE(s->stats);
  }
}

TEST_F(FrontendSettings, AcceptsEveryListedValue) {
  struct Good {
    const char* variable;
    const char* value;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*check)(const frontend::Settings&);
  };
  const Good cases[] = {
      {"KALOSKOP_DISPLAY", "headless",
       [](const frontend::Settings& s) { EXPECT_EQ(s.display, frontend::Display::headless); }},
      {"KALOSKOP_DISPLAY", "window",
       [](const frontend::Settings& s) { EXPECT_EQ(s.display, frontend::Display::window); }},
      {"KALOSKOP_SCRIPT", "/tmp/a b.txt",
       [](const frontend::Settings& s) { EXPECT_EQ(s.script, "/tmp/a b.txt"); }},
      {"KALOSKOP_SHOTS", "out", [](const frontend::Settings& s) { EXPECT_EQ(s.shots, "out"); }},
      {"KALOSKOP_SCALE", "sharp",
       [](const frontend::Settings& s) { EXPECT_EQ(s.scale, frontend::Scale::sharp); }},
      {"KALOSKOP_SCALE", "integer",
       [](const frontend::Settings& s) { EXPECT_EQ(s.scale, frontend::Scale::integer); }},
      {"KALOSKOP_SCALE", "nearest",
       [](const frontend::Settings& s) { EXPECT_EQ(s.scale, frontend::Scale::nearest); }},
      {"KALOSKOP_STATS", "1", [](const frontend::Settings& s) { EXPECT_TRUE(s.stats); }},
      {"KALOSKOP_STATS", "0", [](const frontend::Settings& s) { EXPECT_FALSE(s.stats); }},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    setenv(c.variable, c.value, 1);
    std::string error;
    auto s = frontend::read_settings(error);
    // Returns from the case on failure, before *s is dereferenced below.
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(error.empty());
    c.check(*s);
    unsetenv(c.variable);
  }
}

TEST_F(FrontendSettings, RejectsValuesOutsideTheirList) {
  struct Bad {
    const char* variable;
    const char* value;
    const char* listed;  // the values the message must list
  };
  // "Window" differs from the accepted "window" only in its capital, so matching must be
  // case-sensitive.
  const Bad cases[] = {
      {"KALOSKOP_DISPLAY", "Window", "window, headless"},
      {"KALOSKOP_DISPLAY", "sdl", "window, headless"},
      {"KALOSKOP_SCALE", "smooth", "sharp, integer, nearest"},
      {"KALOSKOP_STATS", "yes", "1, 0"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    setenv(c.variable, c.value, 1);
    std::string error;
    EXPECT_FALSE(frontend::read_settings(error));
    // The whole message is compared, so order and separators count: KALOSKOP_STATS=yes must give
    // "KALOSKOP_STATS must be one of: 1, 0".
    EXPECT_EQ(error, std::string(c.variable) + " must be one of: " + c.listed);
    // Otherwise KALOSKOP_DISPLAY=sdl would still be set in the KALOSKOP_SCALE row, leaving two bad
    // values for one message.
    unsetenv(c.variable);
  }
}

}  // namespace
