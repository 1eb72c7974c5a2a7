// The start of the real program, headless: the processor check, the adapter
// report, the data files, the options probe, in the order the user sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/settings.h"
#include "pc/testing/adapters.h"
#include "tests/support/kaloskop_run.h"

namespace {

using testsupport::RunOptions;
using testsupport::RunResult;

// Past the start-up pause, the menu stands; then ctrl-Q.
constexpr const char* to_menu_and_quit = "wait 1500\nshot menu\nkey ctrl-q\n";

RunResult run(const std::string& script, std::map<std::string, std::string> env = {},
              std::vector<std::string> remove = {}) {
  RunOptions o;
  o.script = script;
  o.env = std::move(env);
  o.remove = std::move(remove);
  return testsupport::run_kaloskop(o);
}

using testsupport::lines_of;

const std::vector<std::string> warning = {
    "warning - graphic routines for this chipset have not been",
    "          tested at all - proceed at own risk",
    "          (force VESA by SET VESA=ON and load a VESA driver",
    "           if it doesn't work)"};

TEST(Startup, OldProcessorEndsBeforeAnythingElse) {
  for (const char* cpu : {"286", "8086"}) {
    const RunResult r = run(to_menu_and_quit, {{"KALOSKOP_CPU", cpu}});
    EXPECT_EQ(r.status, 130) << cpu;
    EXPECT_EQ(r.out, "You need at least an 80386 based system to run this program\n") << cpu;
  }
}

TEST(Startup, ReportThenMenuThenTerminationLine) {
  const RunResult r = run(to_menu_and_quit);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "VGA autodetection: Tseng ET4000 with 1024K\nKaloskop terminated.\n");
  const auto menu = testsupport::shot_text(r, "menu");
  ASSERT_EQ(menu.size(), 25u);
  EXPECT_EQ(menu[1].substr(0, 42), "                    Kaloskop  Version 0.95");
  const auto end = testsupport::shot_text(r, "exit");
  ASSERT_EQ(end.size(), 25u);
  EXPECT_EQ(end[0], "Kaloskop terminated." + std::string(60, ' '));
  for (int y = 1; y < 25; ++y) EXPECT_EQ(end[size_t(y)], std::string(80, ' ')) << y;
  const auto attr = testsupport::shot_attr(r, "exit");
  for (const auto& row : attr)
    for (uint8_t a : row) ASSERT_EQ(a, 0x07);
}

// Keys typed before the program has started wait in the keyboard buffer
// through the start-up and reach the menu: the file type key given at time
// 0 has switched the list to *.mol when the menu is first seen, and ctrl-Q
// given at time 0 alone ends the program at once.
TEST(Startup, KeysTypedAheadReachTheMenu) {
  const RunResult ahead = run("key f\nwait 1600\nshot menu\nkey ctrl-q\n");
  EXPECT_EQ(ahead.status, 0) << ahead.err;
  const auto menu = testsupport::shot_text(ahead, "menu");
  ASSERT_EQ(menu.size(), 25u);
  EXPECT_EQ(menu[6].substr(39, 24), "(f)iletype    :    *.mol");
  const RunResult quit = run("key ctrl-q\n");
  EXPECT_EQ(quit.status, 0) << quit.err;
  EXPECT_EQ(quit.out, "VGA autodetection: Tseng ET4000 with 1024K\nKaloskop terminated.\n");
}

// Every adapter setting but the plain VGA (below): the report comes first
// on standard output; the untested chipsets warn and wait for a key before
// the menu.
TEST(Startup, AdapterReportForEverySetting) {
  using pc::Adapter;
  struct Case {
    Adapter adapter;
    const char* report;  // after "VGA autodetection: "; nullptr: not checked exactly
    bool warns;
    bool menu = true;  // false: no mode with two pages in its memory
  };
  const Case cases[] = {
      {Adapter::et4000, "Tseng ET4000 with 1024K", false},
      {Adapter::et3000, "Tseng ET3000 with 512K", true, false},
      {Adapter::cirrus, "Cirrus 54xx with 1024K", false},
      {Adapter::trident8800br, nullptr, false},
      {Adapter::trident8800cs, nullptr, true},
      {Adapter::trident8900, nullptr, false},
      {Adapter::trident8900c, nullptr, false},
      {Adapter::trident9000, nullptr, false},
      {Adapter::oak037c, nullptr, true},
      {Adapter::oak067, nullptr, true},
      {Adapter::oak077, nullptr, true},
      {Adapter::s3, "S3  with 1024K", false},
      {Adapter::s3_911, "S3 86c911 with 1024K", false},
      {Adapter::s3_911a, "S3 86c911A with 1024K", false},
      {Adapter::pvga1a, "Paradise PVGA1A with 1024K", false},
      {Adapter::wd90c00, "Western Digital WD90C00 with 1024K", false},
      {Adapter::wd90c10, nullptr, false},
      {Adapter::wd90c11, nullptr, false},
      {Adapter::wd90c2x, nullptr, false},
      {Adapter::wd90c30, nullptr, false},
      {Adapter::wd90c31, "Western Digital WD90C31 with 1024K", false},
      {Adapter::vesa, "VESA", false},
  };
  ASSERT_EQ(std::size(cases) + 1, std::size(pc::testing::all_adapters));
  for (const Case& c : cases) {
    SCOPED_TRACE(pc::adapter_name(c.adapter));
    const std::string script =
        c.warns ? std::string("wait 100\nkey space\n") + to_menu_and_quit : to_menu_and_quit;
    const RunResult r = run(script, {{"KALOSKOP_ADAPTER", pc::adapter_name(c.adapter)}});
    EXPECT_EQ(r.status, 0);
    const auto lines = lines_of(r.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 19), "VGA autodetection: ");
    if (c.report) {
      EXPECT_EQ(lines[0], std::string("VGA autodetection: ") + c.report);
    }
    EXPECT_NE(lines[0].find("unknown!"), 0u);
    std::vector<std::string> rest(lines.begin() + 1, lines.end());
    std::vector<std::string> want = c.warns ? warning : std::vector<std::string>{};
    want.push_back(c.menu ? "Kaloskop terminated."
                          : "Error: required graphics mode not supported, try vesa!");
    EXPECT_EQ(rest, want);
    if (!c.menu) continue;
    const auto menu = testsupport::shot_text(r, "menu");
    ASSERT_EQ(menu.size(), 25u);
    EXPECT_EQ(menu[4].substr(39, 24), "       Options:         ");
  }
}

TEST(Startup, UntestedChipsetWaitsForAKey) {
  const RunResult r = run("wait 1500\nshot warned\n", {{"KALOSKOP_ADAPTER", "et3000"}});
  EXPECT_EQ(r.status, 124);  // still waiting when the script ran out
  const auto shot = testsupport::shot_text(r, "warned");
  ASSERT_EQ(shot.size(), 25u);
  EXPECT_EQ(shot[0].substr(0, 41), "VGA autodetection: Tseng ET3000 with 512K");
  EXPECT_EQ(shot[1].substr(0, warning[0].size()), warning[0]);
  EXPECT_EQ(shot[5], std::string(80, ' '));  // no menu yet
}

TEST(Startup, VesaForcedAndNotSupportedEnds) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string out;
  };
  for (const Case& c : {
           Case{{{"VESA", "ON"}, {"KALOSKOP_VBE", "none"}},
                "VESA is forced by environment variable but no VESA driver can be found!\n"},
           Case{{{"KALOSKOP_ADAPTER", "vga"}},
                "VGA autodetection: unknown! with 256K\n"
                "chipset not supported, sorry! Try using a VESA driver.\n"},
           Case{{{"VESA", "ON"}}, "VGA autodetection: VESA\nKaloskop terminated.\n"},
           Case{{{"VESA", "1"}, {"KALOSKOP_ADAPTER", "cirrus"}},
                "VGA autodetection: VESA\nKaloskop terminated.\n"},
       }) {
    const RunResult r = run(to_menu_and_quit, c.env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(Startup, EveryMissingDataFileGetsItsLine) {
  const RunResult r = run(to_menu_and_quit, {}, {"KALOSKOP.PAL", "KALOSKOP.TAB"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "VGA autodetection: Tseng ET4000 with 1024K\n"
            "Error: KALOSKOP.PAL not found!\n"
            "Error: KALOSKOP.TAB not found!\n");
  const RunResult doc = run(to_menu_and_quit, {}, {"KALOSKOP.DOC"});
  EXPECT_EQ(doc.status, 0);
  EXPECT_EQ(lines_of(doc.out).back(), "Error: KALOSKOP.DOC not found!");
}

// A sprite file that opens but breaks its format ends the start-up with a
// line of its own instead of a view without balls.
TEST(Startup, DamagedSpriteFileEndsWithItsLine) {
  for (const std::string& content :
       {std::string(""), std::string("\x09\x00\x02\x00", 4), std::string(300, '\x7f')}) {
    RunOptions o;
    o.script = to_menu_and_quit;
    o.files["KALOSKOP.BTM"] = content;
    const RunResult r = testsupport::run_kaloskop(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines_of(r.out).back(), "Error: KALOSKOP.BTM damaged!");
  }
}

// With no configuration file the probe picks the best mode with two pages;
// with none among 640x400 and 640x480 the program ends with the error line.
TEST(Startup, ResolutionProbePerAdapterAndMemory) {
  struct Case {
    const char* adapter;
    const char* memory;
    const char* shown;  // nullptr: the error end
  };
  for (const Case& c : {Case{"et4000", "1024", " 640x480"}, Case{"et4000", "512", " 640x400"},
                        Case{"et4000", "256", nullptr}, Case{"cirrus", "512", nullptr},
                        Case{"cirrus", "1024", " 640x480"}, Case{"s3", "512", nullptr},
                        Case{"trident8900c", "512", " 640x400"}, Case{"pvga1a", "512", " 640x400"},
                        Case{"vesa", "256", nullptr}, Case{"vesa", "512", " 640x400"},
                        Case{"vesa", "768", " 640x480"}}) {
    SCOPED_TRACE(std::string(c.adapter) + " " + c.memory);
    const RunResult r =
        run(to_menu_and_quit, {{"KALOSKOP_ADAPTER", c.adapter}, {"KALOSKOP_VIDEOMEM", c.memory}});
    EXPECT_EQ(r.status, 0);
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u);
    if (c.shown == nullptr) {
      EXPECT_EQ(lines[1], "Error: required graphics mode not supported, try vesa!");
    } else {
      EXPECT_EQ(lines[1], "Kaloskop terminated.");
      const auto menu = testsupport::shot_text(r, "menu");
      ASSERT_EQ(menu.size(), 25u);
      EXPECT_EQ(menu[11].substr(39, 24), std::string("(r)esolution  : ") + c.shown);
    }
  }
}

}  // namespace
