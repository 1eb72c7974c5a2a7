/*
 * Drives the mouse through interrupt 33h as a DOS program would, with the function number in ax,
 * while the test host supplies motion and buttons. Motion is counted in mickeys, which feed two
 * separate results: a position in pixels, scaled and held in a range, and raw counters that are
 * cleared when read. Function 0 resets the driver, so most tests call it first to start from a
 * known position and speed.
 */
#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/testing/test_host.h"

namespace {

pc::Regs call(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.cx = cx;
  r.dx = dx;
  pc::int33(r);
  return r;
}

struct Position {
  int x, y;
  // Lets EXPECT_EQ compare both coordinates in one step.
  bool operator==(const Position&) const = default;
};

Position position() {
  const pc::Regs r = call(3);
  return {r.cx, r.dx};
}

class Mouse : public ::testing::Test {
 protected:
  pc::testing::Booted machine;
};

TEST_F(Mouse, ResetReportsThreeButtonsAndCentres) {
  const pc::Regs r = call(0);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 3);
  // The centre of the 640 by 200 area the driver works in after a reset.
  EXPECT_EQ(position(), (Position{320, 100}));
}

TEST(MouseAbsent, NoDriverAnswersZeroAndDoesNothing) {
  pc::Settings s;
  s.mouse = false;
  pc::testing::Booted machine(s);
  pc::Regs r;
  r.ax = 0;
  r.bx = 0x1234;
  pc::int33(r);
  EXPECT_EQ(r.ax, 0);
  // Without a driver even the registers stay as they were: the marker in cx must survive function
  // 3.
  r = pc::Regs{};
  r.ax = 3;
  r.cx = 0x5555;
  pc::int33(r);
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(r.cx, 0x5555);
}

TEST_F(Mouse, ButtonsAreBits) {
  call(0);
  struct Step {
    pc::mouse::Button button;
    bool down;
    uint16_t bits;
  };
  // Left is 1, right 2 and middle 4. The buttons stay down from step to step, so the third step
  // holds all three: 1 + 4 + 2 = 7.
  const Step steps[] = {
      {pc::mouse::left, true, 1},  {pc::mouse::middle, true, 5}, {pc::mouse::right, true, 7},
      {pc::mouse::left, false, 6}, {pc::mouse::right, false, 4}, {pc::mouse::middle, false, 0},
  };
  for (const Step& s : steps) {
    machine.host.mouse_button(s.button, s.down);
    EXPECT_EQ(call(3).bx, s.bits);
  }
}

TEST_F(Mouse, RatioTurnsMickeysIntoPixels) {
  struct Case {
    uint16_t h, v;      // mickeys per 8 pixels
    int dx, dy;         // one motion
    Position moved_by;  // pixels
  };
  const Case cases[] = {
      {8, 16, 10, 10, {10, 5}},                          // the reset speeds
      {8, 8, 10, -10, {10, -10}}, {8, 7, 7, 7, {7, 8}},  // 7 mickeys at 7 per 8 pixels: 8 pixels
      {16, 16, 10, 4, {5, 2}},    {4, 2, -3, 1, {-6, 4}},
  };
  for (const Case& c : cases) {
    // Resetting for each case centres the pointer, leaving room for the motion, and clears what
    // the last case left behind.
    call(0);
    // Pixels are mickeys times 8 divided by the speed: 10 mickeys at 16 give 5 pixels, and -3 at 4
    // give -6.
    call(0x0F, c.h, c.v);
    const Position before = position();
    machine.host.mouse_move(c.dx, c.dy);
    const Position after = position();
    EXPECT_EQ((Position{after.x - before.x, after.y - before.y}), c.moved_by)
        << c.h << "/" << c.v << " " << c.dx << "," << c.dy;
  }
}

TEST_F(Mouse, SlowMotionIsNotLost) {
  call(0);
  call(0x0F, 16, 16);  // two mickeys a pixel
  for (int i = 0; i < 10; ++i) machine.host.mouse_move(1, -1);
  // Each motion is half a pixel, so the remainder must be carried over: ten of them make 5 pixels,
  // from 320 to 325 and from 100 to 95.
  EXPECT_EQ(position(), (Position{325, 95}));
}

TEST_F(Mouse, PositionHeldInTheRange) {
  call(0);
  call(7, 0, 360);
  call(8, 0, 360);
  call(0x0F, 8, 8);
  call(4, 180, 180);
  EXPECT_EQ(position(), (Position{180, 180}));
  machine.host.mouse_move(1000, -1000);
  EXPECT_EQ(position(), (Position{360, 0}));
  machine.host.mouse_move(-5, 5);
  EXPECT_EQ(position(), (Position{355, 5}));
  call(4, 5000, 400);
  EXPECT_EQ(position(), (Position{360, 360}));
  call(7, 100, 50);  // min above max: swapped
  // A new range moves the pointer at once: x was 360 and the range is now 50 to 100.
  EXPECT_EQ(position(), (Position{100, 360}));
  call(8, 300, 10);
  EXPECT_EQ(position(), (Position{100, 300}));
  machine.host.mouse_move(-1000, 1000);
  EXPECT_EQ(position(), (Position{50, 300}));
}

TEST_F(Mouse, MotionCountersSinceTheLastRead) {
  call(0);
  call(7, 0, 10);  // the counters do not depend on the range
  machine.host.mouse_move(30, -7);
  machine.host.mouse_move(5, 2);
  pc::Regs r = call(0x0B);
  // The counters are signed 16-bit values in unsigned registers, so -5 arrives as 0xFFFB and needs
  // the cast.
  EXPECT_EQ(int16_t(r.cx), 35);
  EXPECT_EQ(int16_t(r.dx), -5);
  r = call(0x0B);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
  machine.host.mouse_move(-3, 4);
  r = call(0x0B);
  EXPECT_EQ(int16_t(r.cx), -3);
  EXPECT_EQ(int16_t(r.dx), 4);
}

TEST_F(Mouse, MotionArrivesAtItsTime) {
  call(0);
  machine.host.mouse_move(8, 0, 3);
  EXPECT_EQ(position().x, 320);  // not yet
  EXPECT_EQ(call(0x0B).cx, 0);
  pc::idle_poll();
  pc::idle_poll();
  EXPECT_EQ(position().x, 328);
}

TEST_F(Mouse, PollsThatFindNothingNewCostAMillisecond) {
  call(0);
  const uint64_t start = pc::now_us();
  position();  // the first read after the reset is news
  EXPECT_EQ(pc::now_us(), start);
  position();
  EXPECT_EQ(pc::now_us(), start + 1000);
  call(0x0B);
  EXPECT_EQ(pc::now_us(), start + 2000);
  machine.host.mouse_move(16, 0);
  // The counters and the position each have news of the same motion, so neither read costs time.
  call(0x0B);
  position();
  EXPECT_EQ(pc::now_us(), start + 2000);
  machine.host.mouse_button(pc::mouse::left, true);
  position();
  EXPECT_EQ(pc::now_us(), start + 2000);
}

TEST_F(Mouse, ZeroSpeedIsIgnored) {
  call(0);
  call(0x0F, 0, 0);
  machine.host.mouse_move(8, 16);
  // The reset speeds of 8 and 16 still hold, so 8 and 16 mickeys both give 8 pixels.
  EXPECT_EQ(position(), (Position{328, 108}));
}

}  // namespace
