/*
 * Tests the headless host, which plays a script of keys, mouse events, waits and screen shots
 * against a simulated PC whose clock moves as the program reads, polls or delays. Headless parses
 * the script, boots the PC and keeps the shots in a temporary folder; the tests then act as the
 * running program and check what arrives at which millisecond. The stall cases check how a program
 * is ended once its script has run out. The shot tests read the written files back and compare
 * them with the screen, and the last test covers the PNG reader they rely on.
 */
#include "frontend/headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "frontend/cp437.h"
#include "frontend/shots.h"
#include "pc/bios.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/testing/test_host.h"
#include "pc/vga/scanout.h"
#include "pc/vga/window.h"
#include "tests/support/kaloskop_run.h"

namespace frontend {
namespace {

// A PC powered on with the headless host playing `script_text`.
class Headless {
 public:
  // A parse error is reported with EXPECT because gtest's ASSERT returns from the function and
  // cannot be used in a constructor. boot is handed the host itself, so the host must live until
  // power_off.
  explicit Headless(const std::string& script_text, bool exit_shot = false) {
    Script script;
    std::string error;
    EXPECT_TRUE(parse_script(script_text, script, error)) << error;
    host = std::make_unique<HeadlessHost>(std::move(script), shots.path, exit_shot);
    pc::boot(pc::Settings{}, *host);
  }
  // A destructor's body runs before the members are destroyed, so the PC is switched off while its
  // host and the shots folder still exist.
  ~Headless() { pc::power_off(); }

  // Runs `body`, which must end the program; returns the status it ended with.
  template <class F>
  int ended_with(F body) {
    // The end of a program arrives here as a pc::Exit exception; -1 means that body returned by
    // itself.
    try {
      body();
    } catch (const pc::Exit& e) {
      return e.status;
    }
    return -1;
  }

  bool shot_exists(const std::string& name) const {
    return std::filesystem::exists(shots.path + "/" + name);
  }

  // Stands before host because the host is given its path, and so that the folder is removed after
  // the host is gone.
  pc::testing::TempDir shots;
  std::unique_ptr<HeadlessHost> host;
};

using testsupport::lines_of;

TEST(HeadlessClock, KeysArriveAtTheirScriptTimes) {
  // The keys before the first wait are typed ahead: there when the program
  // starts reading, not lost to the power-on.
  Headless pc("type go\nwait 100\nkey a\nwait 50\nkey up\nwait 1000\ntype xy\n");
  struct Expected {
    uint8_t character;
    uint32_t at_ms;
  };
  // Waits add up: 100, then 100 + 50, then 150 + 1000. The up key is an extended key and takes two
  // reads, 0 and then 72, both at 150 ms.
  const Expected keys[] = {{'g', 0},  {'o', 0},    {'a', 100}, {0, 150},
                           {72, 150}, {'x', 1150}, {'y', 1150}};
  for (const Expected& k : keys) {
    EXPECT_EQ(pc::console::readkey(), k.character);
    EXPECT_EQ(pc::now_ms(), k.at_ms) << int(k.character);
  }
}

TEST(HeadlessClock, DelayMovesTimeAndDeliversWhatFallsDue) {
  Headless pc("wait 10\nkey x\nwait 100\nkey y\n");
  struct Step {
    uint32_t delay_ms, now_ms;
    int waiting;
  };
  // The keys fall due at 10 and 110 ms. A key counts as soon as the clock reaches its time, so one
  // is waiting at 10 and still one at 109; as nothing reads them, the count stays at 2.
  const Step steps[] = {{5, 5, 0}, {5, 10, 1}, {99, 109, 1}, {1, 110, 2}, {40, 150, 2}};
  for (const Step& s : steps) {
    pc::console::delay(s.delay_ms);
    EXPECT_EQ(pc::now_ms(), s.now_ms);
    EXPECT_EQ(pc::keyboard::waiting(), s.waiting) << "at " << s.now_ms;
  }
}

TEST(HeadlessClock, AnEmptyPollCostsOneMillisecond) {
  Headless pc("wait 5\nkey k\n");
  // Polls at 0 to 4 ms find nothing and move the clock on by 1 ms each. The sixth, at 5 ms, finds
  // the key and takes no time.
  int empty_polls = 0;
  while (!pc::console::keypressed()) ++empty_polls;
  EXPECT_EQ(empty_polls, 5);
  EXPECT_EQ(pc::now_ms(), 5u);
  EXPECT_EQ(pc::console::readkey(), 'k');
}

TEST(HeadlessClock, ABlockingReadJumpsToTheNextEvent) {
  // The motion at 2500 ms is no key, so the read goes on waiting until 2500 + 500.
  Headless pc("wait 2500\nmouse move 1 1\nwait 500\nkey q\n");
  EXPECT_EQ(pc::console::readkey(), 'q');
  EXPECT_EQ(pc::now_ms(), 3000u);
}

TEST(HeadlessClock, MouseMotionAndButtonsReachTheDriver) {
  Headless pc(
      "wait 10\nmouse move 8 -16\nmouse press right\nwait 10\nmouse move 3 4\nmouse release "
      "right\n");
  pc::Regs r;
  r.ax = 0;
  pc::int33(r);
  // 15 ms takes in the events at 10 but not those at 20; the second delay, up to 25, brings the
  // rest.
  pc::console::delay(15);
  r = {};
  // Function 0Bh gives the signed motion since its last call and clears the counters, so the
  // second reading below is 3, 4 and not 11, -12.
  r.ax = 0x0B;
  pc::int33(r);
  EXPECT_EQ(int16_t(r.cx), 8);
  EXPECT_EQ(int16_t(r.dx), -16);
  r = {};
  r.ax = 3;
  pc::int33(r);
  EXPECT_EQ(r.bx, 2);  // right button down
  pc::console::delay(10);
  r = {};
  r.ax = 0x0B;
  pc::int33(r);
  EXPECT_EQ(int16_t(r.cx), 3);
  EXPECT_EQ(int16_t(r.dx), 4);
  r = {};
  r.ax = 3;
  pc::int33(r);
  EXPECT_EQ(r.bx, 0);
}

TEST(HeadlessClock, KeystrokesBeyondTheBufferWaitTheirTurn) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
  Headless pc("wait 1\ntype " + alphabet + "\nkey enter\n");
  std::string read;
  // 26 letters and Enter make 27 keys, hence the <=. The buffer cannot hold them together, so the
  // later ones have to come in as reads make room.
  for (size_t i = 0; i <= alphabet.size(); ++i) read += char(pc::console::readkey());
  EXPECT_EQ(read, alphabet + "\r");
  EXPECT_EQ(pc.host->beeps, 0);
}

// Keys and a shot given at time 0, before the program has looked at
// anything, wait in the BIOS buffer (its 15 places, the rest held back) and
// the shot shows the powered-on screen, as typing ahead on a PC would.
TEST(HeadlessClock, WhatTheScriptGivesAtTimeZeroIsKept) {
  const std::string typed = "abcdefghijklmnopq";
  Headless pc("shot first\ntype " + typed + "\n");
  EXPECT_TRUE(pc::console::keypressed());
  // Of the 17 keys 15 are in the buffer; the last two follow once the reads below free their
  // places.
  EXPECT_EQ(pc::keyboard::waiting(), pc::keyboard::capacity);
  EXPECT_EQ(pc::now_ms(), 0u);
  std::string read;
  for (size_t i = 0; i < typed.size(); ++i) read += char(pc::console::readkey());
  EXPECT_EQ(read, typed);
  EXPECT_EQ(pc.host->beeps, 0);
  EXPECT_TRUE(pc.shot_exists("first.txt"));
  EXPECT_EQ(pc.shots.read("first.txt").substr(0, 80), std::string(80, ' '));
}

// A program that never ends by itself, and the time when the host has to stop it: the end of the
// script plus 60 000 ms.
struct StallCase {
  const char* name;
  const char* script;
  void (*program)();
  uint32_t ends_at_ms;
};

TEST(HeadlessStall, InputThatCanNoLongerComeEndsWith124AfterAMinute) {
  // Waits at the end of a script count as part of it: 200 + 800 + 60 000 = 61 000. A long step
  // does not put off the stop: 60 010 is no multiple of the 7 ms delays.
  const StallCase cases[] = {
      {"blocking read, no script", "",
       [] {
         for (;;) pc::console::readkey();
       },
       60'000},
      {"blocking read after the script", "wait 200\nkey a\nwait 800\n",
       [] {
         for (;;) pc::console::readkey();
       },
       61'000},
      {"polling", "key a\nwait 30\n",
       [] {
         for (;;)
           if (pc::console::keypressed()) pc::console::readkey();
       },
       60'030},
      {"delays", "wait 10\nshot x\n",
       [] {
         for (;;) pc::console::delay(7);
       },
       60'010},
      {"retrace reads", "",
       [] {
         for (;;) pc::port_in(0x3DA);
       },
       60'000},
      {"keys never read", "type 0123456789abcdefghij\n",
       [] {
         for (;;) pc::console::delay(100);
       },
       60'000},
  };
  for (const StallCase& c : cases) {
    // No exit shot is asked for, so the exit.png looked for below is written because of the stall.
    Headless pc(c.script);
    testing::internal::CaptureStderr();
    const int status = pc.ended_with(c.program);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 124) << c.name;
    EXPECT_EQ(pc::now_ms(), c.ends_at_ms) << c.name;
    EXPECT_TRUE(pc.shot_exists("exit.png")) << c.name;
    EXPECT_NE(err.find("124"), std::string::npos) << c.name << ": " << err;
  }
}

TEST(HeadlessShots, TextShotsHoldTheScreenAsItStood) {
  Headless pc("wait 5\nshot early\nwait 10\nshot late\n");
  pc::console::textbackground(1);
  pc::console::textcolor(14);
  pc::console::gotoxy(3, 2);
  pc::console::write("Hi \xC4\xB3\x01");  // ─│☺
  pc::console::delay(10);                 // "early" is taken now
  pc::console::gotoxy(1, 25);
  pc::console::write("later");
  pc::Frame expected;
  // Taken at 10 ms. Nothing is written between here and 15 ms, when "late" falls due, so the shot
  // must equal this frame.
  pc::vga::scanout(expected, true);
  pc::console::delay(10);  // "late"

  const std::string early_txt = pc.shots.read("early.txt");
  const std::vector<std::string> lines = lines_of(early_txt);
  ASSERT_EQ(lines.size(), 25u);
  for (const std::string& line : lines) {
    // Counted after decoding, since a line's length in bytes varies: each of the three special
    // characters takes 3 in UTF-8.
    std::vector<char32_t> chars;
    ASSERT_TRUE(decode_utf8(line, chars));
    EXPECT_EQ(chars.size(), 80u);
  }
  EXPECT_EQ(lines[1].substr(0, 2), "  ");
  EXPECT_EQ(lines[1].substr(2, 3 + 3 * 3), "Hi \u2500\u2502\u263A");
  EXPECT_EQ(lines[24].find("later"), std::string::npos);
  EXPECT_EQ(lines_of(pc.shots.read("late.txt"))[24].substr(0, 5), "later");

  const std::vector<std::string> attrs = lines_of(pc.shots.read("early.attr"));
  ASSERT_EQ(attrs.size(), 25u);
  // A cell takes two hex digits, so a row is 80 x 2 = 160. In row 2 the first two cells keep 07,
  // and the third has background 1 and colour 14, which is 1E.
  for (const std::string& row : attrs) EXPECT_EQ(row.size(), 160u);
  EXPECT_EQ(attrs[1].substr(0, 4), "0707");
  EXPECT_EQ(attrs[1].substr(4, 2), "1E");

  testsupport::Image image;
  ASSERT_TRUE(testsupport::read_png(pc.shots.path + "/late.png", image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 400);
  EXPECT_EQ(image.rgb, expected.rgb);
}

TEST(HeadlessShots, GraphicsShotsAreTheModesSizeWithoutText) {
  Headless pc("wait 1\nshot pic\n");
  // Files from an earlier shot of the same name must be removed, or they would pass for the text
  // of this graphics shot.
  pc.shots.write("pic.txt", "stale");
  pc.shots.write("pic.attr", "stale");
  pc::Regs r;
  r.ax = 0x13;
  pc::int10(r);
  pc::port_out(0x3C8, 5);
  // The palette takes 6 bits a component: 63, 0 and 21 come out as 255, 0 and 21 * 255 / 63 = 85.
  for (uint8_t v : {63, 0, 21}) pc::port_out(0x3C9, v);
  pc::vga::video_window()[0] = 5;
  // The last pixel, at offset 63 999. With the first one it shows that the picture is neither
  // shifted nor cut.
  pc::vga::video_window()[320 * 199 + 319] = 5;
  pc::console::delay(2);
  testsupport::Image image;
  ASSERT_TRUE(testsupport::read_png(pc.shots.path + "/pic.png", image));
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 200);
  for (auto [x, y] : {std::pair{0, 0}, std::pair{319, 199}}) {
    EXPECT_EQ(image.at(x, y)[0], 255);
    EXPECT_EQ(image.at(x, y)[1], 0);
    EXPECT_EQ(image.at(x, y)[2], 85);
  }
  EXPECT_EQ(image.at(1, 0)[0], 0);
  EXPECT_FALSE(pc.shot_exists("pic.txt"));
  EXPECT_FALSE(pc.shot_exists("pic.attr"));
}

TEST(HeadlessShots, TheExitShotIsWrittenOnlyWhenAsked) {
  for (bool wanted : {true, false}) {
    Headless pc("", wanted);
    pc::console::write("bye");
    pc.host->finish(0);
    EXPECT_EQ(pc.shot_exists("exit.png"), wanted);
    EXPECT_EQ(pc.shot_exists("exit.txt"), wanted);
    if (wanted) {
      EXPECT_EQ(pc.shots.read("exit.txt").substr(0, 3), "bye");
    }
  }
}

TEST(HeadlessShots, AnUnwritableFolderIsReportedNotFatal) {
  Headless pc("");
  std::string error;
  EXPECT_FALSE(write_shot("/nonexistent/folder", "x", error));
  EXPECT_NE(error.find("/nonexistent/folder/x.png"), std::string::npos) << error;
}

TEST(ReadPng, RefusesWhatIsNoPng) {
  pc::testing::TempDir dir;
  testsupport::Image image;
  // The refusals cover a wrong signature, a file that does not exist and one that ends soon after
  // a right signature; image keeps its width of 0 through all three.
  EXPECT_FALSE(testsupport::read_png(dir.write("a.png", "not a png at all"), image));
  EXPECT_FALSE(testsupport::read_png(dir.path + "/missing.png", image));
  EXPECT_FALSE(testsupport::read_png(dir.write("b.png", "\x89PNG\r\n\x1a\n\0\0"), image));
  EXPECT_EQ(image.width, 0);
}

}  // namespace
}  // namespace frontend
