#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/testing/test_host.h"

namespace {

TEST(Clock, StartsAtZeroAndDelaysMoveIt) {
  pc::testing::Booted machine;
  EXPECT_EQ(pc::now_us(), 0u);
  const uint32_t delays[] = {1000, 0, 700, 1, 65535};
  uint64_t expected_ms = 0;
  for (uint32_t d : delays) {
    pc::console::delay(d);
    expected_ms += d;
    EXPECT_EQ(pc::now_ms(), expected_ms);
    EXPECT_EQ(pc::now_us(), expected_ms * 1000);
  }
}

TEST(Clock, EmptyPollsCostOneMillisecondEach) {
  pc::testing::Booted machine;
  for (int i = 0; i < 25; ++i) EXPECT_FALSE(pc::console::keypressed());
  EXPECT_EQ(pc::now_ms(), 25u);
}

TEST(Clock, PollThatFindsAKeyCostsNothing) {
  pc::testing::Booted machine;
  machine.host.key('a');
  EXPECT_TRUE(pc::console::keypressed());
  EXPECT_EQ(pc::now_us(), 0u);
}

TEST(Clock, KeyArrivesAtItsTimeDuringPolls) {
  pc::testing::Booted machine;
  machine.host.key('k', 0, 10);
  int polls = 0;
  while (!pc::console::keypressed()) ++polls;
  EXPECT_EQ(polls, 10);
  EXPECT_EQ(pc::now_ms(), 10u);
}

TEST(Clock, BlockingReadJumpsToTheNextKey) {
  pc::testing::Booted machine;
  machine.host.key('x', 0, 5000);
  machine.host.key('y', 0, 7500);
  EXPECT_EQ(pc::console::readkey(), 'x');
  EXPECT_EQ(pc::now_ms(), 5000u);
  EXPECT_EQ(pc::console::readkey(), 'y');
  EXPECT_EQ(pc::now_ms(), 7500u);
}

TEST(Clock, KeyDuringDelayIsBufferedAtItsTime) {
  pc::testing::Booted machine;
  machine.host.key('d', 0, 300);
  pc::console::delay(1000);
  EXPECT_EQ(pc::now_ms(), 1000u);
  EXPECT_EQ(pc::keyboard::waiting(), 1);
  EXPECT_EQ(pc::console::readkey(), 'd');
  EXPECT_EQ(pc::now_ms(), 1000u);
}

TEST(Clock, BlockingWithNothingToComeEndsWith124) {
  pc::testing::Booted machine;
  try {
    pc::console::readkey();
    FAIL() << "readkey returned without input";
  } catch (const pc::Exit& e) {
    EXPECT_EQ(e.status, 124);
  }
  EXPECT_EQ(machine.host.finished_status, 124);
  EXPECT_EQ(machine.host.finishes, 1);
}

TEST(Clock, EndlessPollingStopsAtTheDeadline) {
  pc::testing::Booted machine;
  machine.host.deadline_us = 50'000;
  int polls = 0;
  EXPECT_THROW(
      {
        while (!pc::console::keypressed()) ++polls;
      },
      pc::Exit);
  EXPECT_EQ(polls, 50);
  EXPECT_EQ(machine.host.finished_status, 124);
}

TEST(Clock, ExitProgramTellsTheHostThenThrows) {
  const int statuses[] = {0, 2, 100, 130};
  for (int status : statuses) {
    pc::testing::Booted machine;
    try {
      pc::exit_program(status);
    } catch (const pc::Exit& e) {
      EXPECT_EQ(e.status, status);
    }
    EXPECT_EQ(machine.host.finished_status, status);
  }
}

TEST(Clock, HostThatWantsFramesGetsOneAtEachRetrace) {
  pc::testing::Booted machine;
  machine.host.want_frames = true;
  pc::console::delay(1000);  // 70 frames a second
  EXPECT_GE(machine.host.frames_presented, 69);
  EXPECT_LE(machine.host.frames_presented, 71);
  EXPECT_EQ(machine.host.last_frame_width, 640);
  EXPECT_EQ(machine.host.last_frame_height, 400);
  EXPECT_EQ(pc::now_ms(), 1000u);
}

TEST(Clock, BlockingReadShowsFramesWhileItWaits) {
  pc::testing::Booted machine;
  machine.host.want_frames = true;
  machine.host.key('k', 0, 500);
  EXPECT_EQ(pc::console::readkey(), 'k');
  EXPECT_EQ(pc::now_ms(), 500u);
  EXPECT_GE(machine.host.frames_presented, 1);
}

TEST(Clock, HeadlessHostGetsNoFramesAndOneWaitPerDelay) {
  pc::testing::Booted machine;
  pc::console::delay(1000);
  EXPECT_EQ(machine.host.frames_presented, 0);
  EXPECT_EQ(machine.host.waits[int(pc::Wait::delay)], 1);
}

TEST(Clock, BootAgainStartsAFreshMachine) {
  {
    pc::testing::Booted machine;
    pc::keyboard::push('a', 0);
    pc::console::write("left over");
  }
  pc::testing::Booted machine;
  EXPECT_EQ(pc::keyboard::waiting(), 0);
  EXPECT_EQ(pc::testing::screen_row(1), std::string(80, ' '));
  EXPECT_TRUE(pc::booted());
}

TEST(Clock, CallsWithoutAMachineDoNotCrash) {
  pc::power_off();
  EXPECT_FALSE(pc::booted());
  pc::console::delay(5);
  EXPECT_FALSE(pc::console::keypressed());
  EXPECT_THROW(pc::console::readkey(), pc::Exit);
}

}  // namespace
