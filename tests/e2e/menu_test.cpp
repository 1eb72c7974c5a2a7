// The main menu of the real program, headless: its screens and colours,
// the keys that must do nothing, the display that cannot start, the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kaloskop_run.h"

namespace {

using testsupport::bg;
using testsupport::fg;
using testsupport::RunOptions;
using testsupport::RunResult;

RunResult run(const std::string& script, std::map<std::string, std::string> env = {},
              std::map<std::string, std::string> files = {}) {
  RunOptions o;
  o.script = "wait 1500\n" + script;
  o.env = std::move(env);
  o.files = std::move(files);
  return testsupport::run_kaloskop(o);
}

TEST(Menu, ScreensAndColours) {
  const RunResult r = run("shot menu\nkey ctrl-q\n");
  ASSERT_EQ(r.status, 0);
  const auto text = testsupport::shot_text(r, "menu");
  const auto attr = testsupport::shot_attr(r, "menu");
  ASSERT_EQ(text.size(), 25u);
  ASSERT_EQ(attr.size(), 25u);
  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(bg(attr, x, 1), 0);
    EXPECT_EQ(bg(attr, x, 2), 1);
    EXPECT_EQ(fg(attr, x, 2), 15);
  }
  for (int y : {22, 23}) {
    for (int x = 1; x <= 79; ++x) EXPECT_EQ(bg(attr, x, y), 1) << x << "," << y;
    EXPECT_EQ(bg(attr, 80, y), 0);
  }
  // The list: the first entry in the red bar, right-aligned, yellow.
  EXPECT_EQ(text[4].substr(13, 14), "  ADENINE.DAT ");
  for (int x = 15; x <= 26; ++x) EXPECT_EQ(bg(attr, x, 5), 4) << x;
  EXPECT_EQ(bg(attr, 14, 5), 1);
  EXPECT_EQ(bg(attr, 15, 6), 1);
  EXPECT_EQ(fg(attr, 20, 6), 14);
  for (int y = 5; y <= 20; ++y) EXPECT_EQ(bg(attr, 27, y), 1) << y;
  // The options window.
  EXPECT_EQ(text[6].substr(39, 24), "(f)iletype    :    *.dat");
  EXPECT_EQ(text[7].substr(39, 24), "(i)nput device:    mouse");
  for (int y = 5; y <= 18; ++y) EXPECT_EQ(bg(attr, 40, y), 1) << y;
  for (int y : {24, 25})
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(bg(attr, x, y), 0);
}

TEST(Menu, ListKeysMoveTheRedBar) {
  const RunResult r =
      run("key down\nkey down\nwait 20\nshot two\nkey end\nwait 20\nshot last\n"
          "key home\nwait 20\nshot first\nkey ctrl-q\n");
  ASSERT_EQ(r.status, 0);
  const auto two = testsupport::shot_attr(r, "two");
  EXPECT_EQ(bg(two, 20, 7), 4);
  EXPECT_EQ(bg(two, 20, 5), 1);
  const auto first = testsupport::shot_attr(r, "first");
  EXPECT_EQ(bg(first, 20, 5), 4);
}

// Extended keys other than the list keys do nothing: Insert's scan code is
// the letter R (the manual), F9's is C (the credits).
TEST(Menu, OtherExtendedKeysAreIgnored) {
  const RunResult r =
      run("shot before\nkey ins\nkey f9\nkey pgdn\nkey left\nwait 50\nshot after\nkey ctrl-q\n");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(testsupport::shot_text(r, "after"), testsupport::shot_text(r, "before"));
  EXPECT_EQ(testsupport::shot_attr(r, "after"), testsupport::shot_attr(r, "before"));
}

TEST(Menu, ManualOpensWithRAndReturnsToTheMenu) {
  const RunResult r = run("key R\nwait 50\nshot doc\nkey esc\nwait 50\nshot back\nkey ctrl-q\n");
  ASSERT_EQ(r.status, 0);
  const auto doc = testsupport::shot_text(r, "doc");
  ASSERT_EQ(doc.size(), 25u);
  EXPECT_NE(doc[1].substr(0, 42), "                    Kaloskop  Version 0.95");
  const auto back = testsupport::shot_text(r, "back");
  ASSERT_EQ(back.size(), 25u);
  EXPECT_EQ(back[1].substr(0, 42), "                    Kaloskop  Version 0.95");
  EXPECT_EQ(back[4].substr(13, 14), "  ADENINE.DAT ");
}

// 800x600 chosen with r on a 512 KB adapter has one page: the display does
// not start, the red line says why, and the menu returns.
TEST(Menu, DisplayWithoutTwoPagesIsNotStarted) {
  const RunResult r =
      run("key r\nkey r\nkey enter\nwait 500\nshot refused\nkey x\nwait 50\n"
          "shot menu\nkey ctrl-q\n",
          {{"KALOSKOP_VIDEOMEM", "512"}});
  ASSERT_EQ(r.status, 0);
  const auto refused = testsupport::shot_text(r, "refused");
  ASSERT_EQ(refused.size(), 25u);
  EXPECT_EQ(refused[23].substr(0, 60),
            "resolution 800x600 not available with two pages - choose ano");
  const auto attr = testsupport::shot_attr(r, "refused");
  EXPECT_EQ(bg(attr, 1, 24), 4);
  EXPECT_EQ(bg(attr, 79, 24), 4);
  const auto menu = testsupport::shot_text(r, "menu");
  ASSERT_EQ(menu.size(), 25u);
  EXPECT_EQ(menu[11].substr(39, 24), "(r)esolution  :  800x600");
  EXPECT_EQ(menu[23], std::string(80, ' '));
  EXPECT_EQ(r.out, "VGA autodetection: Tseng ET4000 with 512K\nKaloskop terminated.\n");
}

// A display and Escape: the menu stands again and Enter is not repeated;
// ctrl-Q in the view does nothing.
TEST(Menu, DisplayReturnsToTheMenu) {
  const RunResult r =
      run("key enter\nwait 300\nkey ctrl-q\nwait 100\nkey esc\nwait 300\nshot back\n"
          "key ctrl-q\n");
  ASSERT_EQ(r.status, 0);
  const auto back = testsupport::shot_text(r, "back");
  ASSERT_EQ(back.size(), 25u);
  EXPECT_EQ(back[1].substr(0, 42), "                    Kaloskop  Version 0.95");
  EXPECT_EQ(back[4].substr(13, 14), "  ADENINE.DAT ");
}

TEST(Menu, SavedOptionsAreReadAtTheNextStart) {
  const RunResult first = run("key c\nkey b\nkey r\nkey s\nwait 20\nkey ctrl-q\n");
  ASSERT_EQ(first.status, 0);
  const std::string cfg = testsupport::read_file(first.home + "/kaloskop.cfg");
  ASSERT_EQ(cfg.size(), 534u);
  EXPECT_EQ(cfg[17], 0);  // bonds
  EXPECT_EQ(cfg[18], 1);  // atoms
  EXPECT_EQ(cfg[19], 0);  // center
  EXPECT_EQ(cfg[20], 3);  // 640x480 + 1
  const RunResult second = run("shot menu\nkey ctrl-q\n", {}, {{"kaloskop.cfg", cfg}});
  ASSERT_EQ(second.status, 0);
  const auto menu = testsupport::shot_text(second, "menu");
  ASSERT_EQ(menu.size(), 25u);
  EXPECT_EQ(menu[8].substr(39, 24), "(b)onds       :    FALSE");
  EXPECT_EQ(menu[10].substr(39, 24), "(c)enter mol  :    FALSE");
  EXPECT_EQ(menu[11].substr(39, 24), "(r)esolution  :  800x600");
}

// A stored data directory that is gone: one red line at start-up, then the
// defaults.
TEST(Menu, StoredPathThatIsGoneGivesOneLineAndTheDefaults) {
  std::string cfg(534, '\0');
  const std::string types = "\x05*.mol\x01\x08kbd only\x01\x01\x01\x01\x00";
  cfg.replace(0, types.size(), types);
  const std::string gone = "C:\\NO\\SUCH\\DIR";
  cfg[21] = char(gone.size());
  cfg.replace(22, gone.size(), gone);
  cfg[277] = char(gone.size());
  cfg.replace(278, gone.size(), gone);
  cfg[533] = 2;
  RunOptions o;
  o.script = "wait 1500\nshot line\nkey x\nwait 50\nshot menu\nkey ctrl-q\n";
  o.files = {{"kaloskop.cfg", cfg}};
  const RunResult r = testsupport::run_kaloskop(o);
  ASSERT_EQ(r.status, 0);
  const auto line = testsupport::shot_text(r, "line");
  ASSERT_EQ(line.size(), 25u);
  EXPECT_EQ(line[23].substr(0, 61),
            "invalid path specified - edit path and/or save configuration.");
  const auto menu = testsupport::shot_text(r, "menu");
  ASSERT_EQ(menu.size(), 25u);
  EXPECT_EQ(menu[6].substr(39, 24), "(f)iletype    :    *.dat");
  EXPECT_EQ(menu[11].substr(39, 24), "(r)esolution  :  640x480");
  EXPECT_EQ(menu[23], std::string(80, ' '));
}

// The path editor pointed at a directory without "*.dat" files: the list
// holds "No files!", and Enter on it shows nothing.
TEST(Menu, EmptyDataDirectoryShowsNoFiles) {
  const RunResult r =
      run("key e\nkey enter\nkey home\nkey ctrl-q\nkey ctrl-y\ntype EMPTY\n"
          "key enter\nwait 50\nshot empty\nkey enter\nwait 50\nshot after\n"
          "key ctrl-q\n",
          {}, {{"EMPTY/README.TXT", "not a molecule"}});
  ASSERT_EQ(r.status, 0);
  const auto empty = testsupport::shot_text(r, "empty");
  ASSERT_EQ(empty.size(), 25u);
  EXPECT_EQ(empty[4].substr(13, 14), "    No files! ");
  EXPECT_EQ(empty[5].substr(13, 14), std::string(14, ' '));
  EXPECT_EQ(empty[23], std::string(80, ' '));
  EXPECT_EQ(testsupport::shot_text(r, "after"), empty);
  EXPECT_EQ(testsupport::shot_attr(r, "after")[4][15] >> 4, 4);
}

}  // namespace
