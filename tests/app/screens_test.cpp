// The status lines, the title screen and the credits.
#include "app/screens.h"

#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"

namespace {

using namespace app_test;
using pc::testing::screen_row;
using pc::testing::screen_text;

class Screens : public AppTest {};

class StatusPadding : public Screens, public ::testing::WithParamInterface<size_t> {};

// The bar covers columns 1 to 79 of row 24 whatever the message's length:
// seen on the green line, which stays; the red one pads the same way, beeps,
// waits for its key and clears both rows.
TEST_P(StatusPadding, RedBarSpansSeventyNineColumnsAndWaitsForAKey) {
  const size_t length = GetParam();
  const std::string message(length, 'x');
  pc.host.key('q', 0, 5);
  app::status_m(message);
  for (int x = 1; x <= 79; ++x) {
    EXPECT_EQ(pc::console::cell(x, 24).character, x <= int(length) ? 'x' : ' ') << x;
    EXPECT_EQ(bg(x, 24), 2) << x;
    EXPECT_EQ(fg(x, 24), 14) << x;
  }
  EXPECT_EQ(bg(80, 24), 0);
  EXPECT_EQ(pc::console::cell(1, 25).character, ' ');

  const int beeps = pc.host.beeps;
  state::taste = 'q';
  app::status(message);
  EXPECT_EQ(pc.host.beeps, beeps + 1);
  EXPECT_EQ(state::taste, 'Z');
  EXPECT_TRUE(state::news);
  EXPECT_GE(pc::now_ms(), 5u);
  for (int y : {24, 25})
    for (int x = 1; x <= 79; ++x) EXPECT_EQ(bg(x, y), 0) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Lengths, StatusPadding, ::testing::Values(14, 78, 79));

TEST_F(Screens, MessageLongerThanTheBarContinuesOnTheSecondRow) {
  app::status_m(std::string(79, 'a') + "bc");
  EXPECT_EQ(screen_text(24, 1, 79), std::string(79, 'a'));
  EXPECT_EQ(screen_text(25, 1, 2), "bc");
  EXPECT_EQ(bg(2, 25), 2);
}

// The red line drawn, seen from a key read that finds the keyboard empty:
// the test host then ends the program, leaving the screen as it stood.
TEST_F(Screens, RedLineIsYellowOnRedWhileItWaits) {
  EXPECT_EQ(exit_status_of([] { app::status("calculating..."); }), 124);
  EXPECT_EQ(screen_text(24, 1, 79), "calculating..." + std::string(65, ' '));
  for (int x = 1; x <= 79; ++x) {
    EXPECT_EQ(bg(x, 24), 4) << x;
    EXPECT_EQ(fg(x, 24), 14) << x;
  }
}

// The whole key goes: the scan code of an extended key must not be left
// for the menu, where it would read as a letter.
TEST_F(Screens, StatusTakesAnExtendedKeyWhole) {
  for (const Key& k : {ins, f9, Key{'x'}, enter}) {
    queue({k, Key{'n'}});
    app::status("message");
    EXPECT_EQ(pc::console::readkey(), 'n') << int(k.character) << "/" << int(k.scan);
  }
}

TEST_F(Screens, TitleScreenColours) {
  app::show_title();
  EXPECT_EQ(screen_row(2), "                    Kaloskop  Version 0.95" + screen_text(2, 43, 80));
  EXPECT_EQ(screen_text(2, 39, 42), "0.95");
  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(bg(x, 1), 0) << x;
    EXPECT_EQ(bg(x, 2), 1) << x;
    EXPECT_EQ(fg(x, 2), 15) << x;
  }
  for (int y = 3; y <= 21; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(bg(x, y), 0) << x << "," << y;
  EXPECT_EQ(screen_text(22, 1, 79),
            "Cursor Keys : rotate / select        Enter : show   m : mirror   ctrl-q : quit ");
  EXPECT_EQ(screen_text(23, 1, 79),
            "      + / - : zoom           0 7,9 4,6 1,3 : rotate continuously    f/s :speed ");
  for (int y : {22, 23}) {
    for (int x = 1; x <= 79; ++x) {
      EXPECT_EQ(bg(x, y), 1) << x << "," << y;
      EXPECT_EQ(fg(x, y), 15) << x << "," << y;
    }
    EXPECT_EQ(bg(80, y), 0) << y;
  }
  for (int y : {24, 25})
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(bg(x, y), 0) << x << "," << y;
}

TEST_F(Screens, CreditsFillSeventySevenColumnsOfTheRedLine) {
  EXPECT_EQ(exit_status_of([] { app::show_credits(); }), 124);
  const std::string line = screen_text(24, 1, 79);
  EXPECT_NE(line.find("FastGraf"), std::string::npos);
  EXPECT_EQ(line.substr(77), "  ");
  EXPECT_NE(line.find_last_not_of(' '), std::string::npos);
  EXPECT_LT(line.find_last_not_of(' '), 77u);
  EXPECT_EQ(bg(79, 24), 4);
  EXPECT_EQ(pc.host.beeps, 1);
}

}  // namespace
