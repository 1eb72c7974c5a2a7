// The mouse module over the PC's mouse driver: detection, the speed ratio
// by screen size, range, position, buttons and motion counters.
#include "textui/mouse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "fastgraf/fastgraf.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/testing/test_host.h"

namespace {

// The results under test, such as textui::Mx and textui::Ratio, are namespace variables that
// outlive a test, so SetUp resets the module before each body. The PC is a member and is therefore
// already booted when SetUp runs.
class Mouse : public ::testing::Test {
 protected:
  // The member shares its name with the namespace. Calls such as pc::boot still reach the
  // namespace, because a name before :: never resolves to an object.
  pc::testing::Booted pc;
  void SetUp() override { textui::reset_mouse_module(); }

  // Motion is given in mickeys, not pixels: the ratio in force decides how far the cursor goes. Mx
  // and My are compared only after the Get_Mouse that follows.
  void move(int dx, int dy) {
    pc.host.mouse_move(dx, dy);
    textui::Get_Mouse();
  }
};

// A graphics mode set once, as the options do before the mouse set-up.
class MouseInMode : public Mouse {
 protected:
  // The mode is closed again at once, yet the tests expect Init_Mouse to work from its largest x
  // and y, so the screen size has to outlast CloseGraph.
  void set_mode(uint16_t mode) {
    fastgraf::init_driver();
    ASSERT_TRUE(fastgraf::InitGraph(mode));
    fastgraf::CloseGraph();
  }
};

struct ModeCase {
  const char* name;
  uint16_t mode;
  uint16_t max_x, max_y;
  // For 640x480 the ratio is 639 / 1.6 / 479 = 0.834, and 8 times that is 6.67, rounded to 7. For
  // 320x200 it is 1.002, which gives 8.
  int vertical_mickeys;  // per 8 pixels, after Set_Mouse_Ratio(8)
};

class MouseRatio : public MouseInMode, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MouseRatio, FollowsTheScreen) {
  const ModeCase& c = GetParam();
  set_mode(c.mode);
  ASSERT_TRUE(textui::Init_Mouse());
  EXPECT_DOUBLE_EQ(textui::Ratio, c.max_x / 1.6 / c.max_y);
  EXPECT_EQ(textui::Mx, 0);
  EXPECT_EQ(textui::My, 0);
  // 8 mickeys per 8 pixels across; the vertical setting shows in how far
  // the same number of pixels takes.
  move(80, 10 * c.vertical_mickeys);
  // At 640x480 the move is 80 mickeys across and 70 down. Seven mickeys per 8 pixels turn the 70
  // into 80 pixels; a vertical setting of 8 would leave My at 70.
  EXPECT_EQ(textui::Mx, 80);
  EXPECT_EQ(textui::My, 80);
  // The range is the screen.
  move(100000, 100000);
  EXPECT_EQ(textui::Mx, c.max_x);
  EXPECT_EQ(textui::My, c.max_y);
}

INSTANTIATE_TEST_SUITE_P(Modes, MouseRatio,
                         ::testing::Values(ModeCase{"m320x200", fastgraf::g320x200, 319, 199, 8},
                                           ModeCase{"m640x400", fastgraf::g640x400, 639, 399, 8},
                                           ModeCase{"m640x480", fastgraf::g640x480, 639, 479, 7},
                                           ModeCase{"m800x600", fastgraf::g800x600, 799, 599, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// Before any graphics mode the driver's largest y is 0; a fresh process
// shows that state, so the check runs in one.
TEST(MouseDeathTest, FlatScreenTakesRatioOne) {
  // The threadsafe style runs the test program anew for the child, so a mode set by an earlier
  // test cannot leak in as it would through a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports by exit status: 2 if the largest y was not 0 to begin with, 1 if the set-up
  // failed or gave another ratio, 0 if all held.
  EXPECT_EXIT(
      {
        pc::testing::Booted pc;
        textui::reset_mouse_module();
        if (fastgraf::GetMaxY() != 0) std::exit(2);
        const bool ok = textui::Init_Mouse() && textui::Ratio == 1.0;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The first four products are exact halves in binary, so they show the rounding rule: 2.5 gives 2
// and 6.5 gives 6, while 3.5 gives 4 and 7.5 gives 8. The last two, 6.64 and 16, are no ties.
struct RoundCase {
  uint16_t rx;
  double ratio;
  int vertical_mickeys;  // Round(rx * ratio), halves to even
};

void PrintTo(const RoundCase& c, std::ostream* os) {
  *os << c.rx << " x " << c.ratio << " -> " << c.vertical_mickeys;
}

class MouseRound : public Mouse, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(MouseRound, VerticalSpeedRoundsHalfToEven) {
  const RoundCase& c = GetParam();
  ASSERT_TRUE(pc.host.queued() == 0);
  // Ratio is set by hand in place of Init_Mouse, and before Set_Mouse_Ratio, which multiplies by
  // it.
  textui::Ratio = c.ratio;
  textui::Set_Mouse_Range(0, 0, 1000, 1000);
  textui::Set_Mouse_Ratio(c.rx);
  textui::Set_Mouse(0, 0);
  // One full step each way must give exactly 8 pixels. With 5 and 0.5, rounding up to 3 would
  // carry the 2 vertical mickeys only 5 pixels.
  move(c.rx, c.vertical_mickeys);
  EXPECT_EQ(textui::Mx, 8);
  EXPECT_EQ(textui::My, 8);
}

INSTANTIATE_TEST_SUITE_P(Halves, MouseRound,
                         ::testing::Values(RoundCase{5, 0.5, 2}, RoundCase{7, 0.5, 4},
                                           RoundCase{8, 0.8125, 6}, RoundCase{8, 0.9375, 8},
                                           RoundCase{8, 0.83, 7}, RoundCase{16, 1.0, 16}));

TEST_F(Mouse, NoDriver) {
  // The fixture has already booted a PC with a mouse, so that one is switched off and another
  // booted on the same host. The module is then reset again to forget the first.
  pc::power_off();
  pc::Settings s;
  s.mouse = false;
  pc::boot(s, pc.host);
  textui::reset_mouse_module();
  EXPECT_FALSE(textui::Init_Mouse());
  EXPECT_EQ(textui::Button_Number, 0);
  EXPECT_EQ(textui::Ratio, 0.0);
}

TEST_F(Mouse, DriverReportsButtons) {
  ASSERT_TRUE(textui::Init_Mouse());
  EXPECT_EQ(textui::Button_Number, 3);
}

TEST_F(Mouse, RangeHoldsTheCursor) {
  textui::Set_Mouse_Range(10, 20, 100, 200);
  // Positions outside the range are pulled to its nearest edge, so (0, 0) reads back as (10, 20)
  // and (500, 500) as (100, 200).
  textui::Set_Mouse(0, 0);
  textui::Get_Mouse();
  EXPECT_EQ(textui::Mx, 10);
  EXPECT_EQ(textui::My, 20);
  textui::Set_Mouse(500, 500);
  textui::Get_Mouse();
  EXPECT_EQ(textui::Mx, 100);
  EXPECT_EQ(textui::My, 200);
  move(-5000, -5000);
  EXPECT_EQ(textui::Mx, 10);
  EXPECT_EQ(textui::My, 20);
}

// The set-up of the options: range 0 to 360, ratio 8, position (180, 180).
TEST_F(Mouse, OptionsSetUp) {
  ASSERT_TRUE(textui::Init_Mouse());
  textui::Set_Mouse_Range(0, 0, 360, 360);
  textui::Set_Mouse_Ratio(8);
  textui::Set_Mouse(180, 180);
  textui::Get_Mouse();
  EXPECT_EQ(textui::Mx, 180);
  EXPECT_EQ(textui::My, 180);
  // A jump made by Set_Mouse counts as a move just as motion does.
  EXPECT_TRUE(textui::Mouse_Moved);
}

TEST_F(MouseInMode, MovedOnlyWhenThePositionChanged) {
  set_mode(fastgraf::g640x480);
  ASSERT_TRUE(textui::Init_Mouse());
  EXPECT_FALSE(textui::Mouse_Moved) << "first set-up: the cursor starts at (0, 0)";
  textui::Set_Mouse_Range(0, 0, 360, 360);
  textui::Set_Mouse_Ratio(8);
  move(16, 0);
  EXPECT_TRUE(textui::Mouse_Moved);
  textui::Get_Mouse();
  EXPECT_FALSE(textui::Mouse_Moved) << "at rest";
  move(0, 16);
  EXPECT_TRUE(textui::Mouse_Moved);
  pc.host.mouse_button(pc::mouse::left, true);
  textui::Get_Mouse();
  EXPECT_FALSE(textui::Mouse_Moved) << "a button is no move";
  move(-16, -16);
  EXPECT_TRUE(textui::Mouse_Moved);
  // The driver receives motion, but x is already at 0 and stays there. Mouse_Moved follows the
  // position, not the mickeys.
  move(-16, 0);
  EXPECT_FALSE(textui::Mouse_Moved) << "held at the edge of the range";
  EXPECT_EQ(textui::Mx, 0);
  ASSERT_TRUE(textui::Init_Mouse());
  EXPECT_FALSE(textui::Mouse_Moved) << "back at (0, 0), where the last move ended";
  // This leaves the last reading away from the origin. The next set-up puts the cursor back at (0,
  // 0), which differs from that reading and so counts as a move.
  move(40, 40);
  ASSERT_TRUE(textui::Init_Mouse());
  EXPECT_TRUE(textui::Mouse_Moved) << "a later set-up after a move";
}

struct ButtonCase {
  bool left, right, middle;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
  *os << "left " << c.left << " right " << c.right << " middle " << c.middle;
}

class MouseButtons : public Mouse, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MouseButtons, ReadAsPressed) {
  const ButtonCase& c = GetParam();
  pc.host.mouse_button(pc::mouse::left, c.left);
  pc.host.mouse_button(pc::mouse::right, c.right);
  pc.host.mouse_button(pc::mouse::middle, c.middle);
  textui::Get_Mouse();
  // Button is indexed left, right, middle, the order of the fields in ButtonCase.
  EXPECT_EQ(textui::Button[0], c.left);
  EXPECT_EQ(textui::Button[1], c.right);
  EXPECT_EQ(textui::Button[2], c.middle);
  // Releasing all three shows that no button sticks from the earlier reading.
  pc.host.mouse_button(pc::mouse::left, false);
  pc.host.mouse_button(pc::mouse::right, false);
  pc.host.mouse_button(pc::mouse::middle, false);
  textui::Get_Mouse();
  EXPECT_FALSE(textui::Button[0] || textui::Button[1] || textui::Button[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, MouseButtons,
    ::testing::Values(ButtonCase{true, false, false}, ButtonCase{false, true, false},
                      ButtonCase{false, false, true}, ButtonCase{true, false, true},
                      ButtonCase{true, true, true}, ButtonCase{false, false, false}));

TEST_F(Mouse, MovementCountsSinceLastReading) {
  ASSERT_TRUE(textui::Init_Mouse());
  // The 99s make sure that a reading of 0 was really written.
  int16_t h = 99, v = 99;
  pc.host.mouse_move(5, -3);
  pc.host.mouse_move(2, -1);
  textui::Get_Mouse_Movement(h, v);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(v, -4);
  // Reading the counters clears them: the first call returns the sums 5 + 2 and -3 - 1, the second
  // nothing.
  textui::Get_Mouse_Movement(h, v);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(v, 0);
  // Raw motion, whatever the range holds the cursor to.
  textui::Set_Mouse_Range(0, 0, 10, 10);
  pc.host.mouse_move(-300, 400);
  textui::Get_Mouse_Movement(h, v);
  EXPECT_EQ(h, -300);
  EXPECT_EQ(v, 400);
}

}  // namespace
