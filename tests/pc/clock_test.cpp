#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/bios.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/testing/test_host.h"
#include "pc/vga/retrace.h"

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

TEST(Clock, EveryHostIsToldOfEachRetraceStart) {
  // A delay, polls and a blocking read all pass through every retrace start.
  for (const bool frames : {false, true}) {
    pc::testing::Booted machine;
    machine.host.want_frames = frames;
    pc::console::delay(1000);  // 70 frames a second
    EXPECT_EQ(machine.host.frames, 70) << frames;
    EXPECT_EQ(machine.host.last_frame, 70u);
    for (int i = 0; i < 100; ++i) pc::console::keypressed();  // 100 ms of polls: 7 more
    EXPECT_EQ(machine.host.frames, 77);
    EXPECT_EQ(pc::now_ms(), 1100u);
    // Only a host that takes the picture scans anything out.
    EXPECT_EQ(machine.host.frames_presented, frames ? 77 : 0);
    if (frames) {
      EXPECT_EQ(machine.host.last_frame_width, 640);
      EXPECT_EQ(machine.host.last_frame_height, 400);
    }
  }
}

TEST(Clock, APageTurnInAGraphicsModeIsANewFrameAtOnce) {
  for (const uint16_t mode : {0x03, 0x13}) {
    pc::testing::Booted machine;
    pc::Regs r;
    r.ax = mode;
    pc::int10(r);
    pc::console::delay(20);  // frame 1, 5.7 ms into it
    const int frames = machine.host.frames;
    pc::port_out(0x3D4, 0x0C);  // display start 8000h: the second page
    pc::port_out(0x3D5, 0x20);
    pc::console::keypressed();
    const bool graphics = mode == 0x13;
    EXPECT_EQ(machine.host.frames, frames + (graphics ? 1 : 0)) << mode;
    EXPECT_EQ(machine.host.last_frame, 1u) << mode;
    pc::console::keypressed();  // told once per turn
    EXPECT_EQ(machine.host.frames, frames + (graphics ? 1 : 0)) << mode;
  }
}

TEST(Clock, BlockingReadTellsOfRetracesWhileItWaits) {
  pc::testing::Booted machine;
  machine.host.key('k', 0, 500);
  EXPECT_EQ(pc::console::readkey(), 'k');
  EXPECT_EQ(pc::now_ms(), 500u);
  // The test host's clock jumps straight to the key: one word for the jump.
  EXPECT_EQ(machine.host.frames, 1);
  EXPECT_EQ(machine.host.last_frame, 35u);
}

// A host that comes back late from every wait, as a window does whose
// presents are slow: the program's retrace wait still ends at each retrace
// (frames drop evenly, none is lost for good) and keys still come.
class LateHost : public pc::testing::TestHost {
 public:
  uint64_t late_us = 0;
  void wait(pc::Wait kind, uint64_t until_us) override {
    TestHost::wait(kind, until_us);
    clock_us += late_us;
  }
};

// The graphics driver's wait: until the bit is clear, then until it is set.
void wait_for_retrace() {
  while (pc::port_in(0x3DA) & 0x08) {
  }
  while (!(pc::port_in(0x3DA) & 0x08)) {
  }
}

TEST(Clock, ASlowHostDropsFramesEvenlyAndNeverStalls) {
  // The viewing loop's pattern: a poll for a key, then the retrace wait.
  // A host late by less than a frame (later than the 0.6 ms retrace pulse
  // included) loses no frame; a later one loses the same number each time.
  const uint64_t lateness_us[] = {0, 300, 700, 5'000, 20'000, 30'000, 100'000};
  for (const uint64_t late : lateness_us) {
    LateHost host;
    pc::boot(pc::testing::headless(), host);
    host.late_us = late;
    host.key('x', 0, 3000);
    uint64_t last = pc::vga::frame_at_us(pc::now_us());
    std::vector<uint64_t> steps;
    while (!pc::console::keypressed() && steps.size() < 1000) {
      wait_for_retrace();
      const uint64_t frame = pc::vga::frame_at_us(pc::now_us());
      steps.push_back(frame - last);
      last = frame;
    }
    ASSERT_GE(steps.size(), 2u) << late;
    if (late < 10'000) {
      EXPECT_EQ(std::count(steps.begin(), steps.end(), 1), ptrdiff_t(steps.size())) << late;
    } else {
      EXPECT_GT(steps[1], 1u) << late;
      EXPECT_EQ(std::count(steps.begin() + 1, steps.end(), steps[1]), ptrdiff_t(steps.size() - 1))
          << late;
    }
    EXPECT_EQ(pc::console::readkey(), 'x') << late;
    EXPECT_LT(pc::now_ms(), 3000 + 3 * late / 1000 + 30) << late;
    pc::power_off();
  }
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
