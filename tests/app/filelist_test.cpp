// The file list: scanning, sorting, drawing, the list keys and the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "pc/keys.h"

namespace {

using namespace app_test;
using pc::testing::screen_text;

// The fixture gives each test one list, filled either by a real scan of the home directory or by
// hand-made names. The tests call the app's list functions directly and read the result back from
// the list and the text screen. Sorting sets state::news and drawing clears it, so tests that
// depend on the flag set it themselves first.
class FileList : public AppTest {
 protected:
  app::tfilelist list;

  void scan_into_home() {
    // File type 2 makes read_dir scan datpath; the pattern is passed separately and must suit it.
    state::option.ftnum = 2;
    state::option.datpath = home.dos();
    app::read_dir(list, "*.dat");
  }
  // A list of n names N01.DAT ... as a scan would leave it.
  void make_list(int n) {
    list.count = int16_t(n);
    // Entries are 1-based. The zero padding keeps N02 before N10 and makes each name seven
    // characters long, which ListKeysScroll relies on when it expects five blanks before the name.
    for (int i = 1; i <= n; ++i)
      list.files[i] = std::string(i < 10 ? "N0" : "N").append(std::to_string(i)).append(".DAT");
    list.sel = 1;
    list.offset = 0;
  }
};

TEST_F(FileList, EmptyDirectoryGivesThePlaceholder) {
  home.write("OTHER.MOL", "x");
  scan_into_home();
  // The placeholder counts as an entry, so an empty scan still leaves one line that can be
  // selected and drawn.
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.files[1], "No files!");
  state::news = true;
  app::show_files(list);
  EXPECT_EQ(screen_text(5, 14, 27), "    No files! ");
  EXPECT_EQ(bg(15, 5), 4);
}

TEST_F(FileList, ScanListsEveryMatchIncludingDirectoriesAndLeavesTheDataDirectoryCurrent) {
  home.mkdir("DATA");
  home.write("DATA/B.DAT", "x");
  home.write("DATA/a.dat", "x");
  home.write("DATA/SKIP.MOL", "x");
  home.mkdir("DATA/SUB.DAT");
  state::option.ftnum = 2;
  state::option.datpath = home.dos() + "\\DATA";
  app::read_dir(list, "*.dat");
  app::sort_files(list);
  ASSERT_EQ(list.count, 3);
  std::vector<std::string> names(list.files + 1, list.files + 4);
  // Upper case sorts first: 'B' is 66, 'S' 83 and 'a' 97. The lower-case a.dat also shows that the
  // pattern matches either case.
  EXPECT_EQ(names, (std::vector<std::string>{"B.DAT", "SUB.DAT", "a.dat"}));
  EXPECT_EQ(pc::dos::getdir(), home.dos() + "\\DATA");
}

TEST_F(FileList, ScanStopsAtTwoHundredFiftyFiveEntries) {
  for (int i = 0; i < 300; ++i)
    home.write(std::string("F").append(std::to_string(i)).append(".DAT"), "");
  scan_into_home();
  EXPECT_EQ(list.count, 255);
  app::sort_files(list);
  // Strictly ascending order also rules out an entry listed twice.
  for (int i = 1; i < 255; ++i) ASSERT_LT(list.files[i], list.files[i + 1]);
}

TEST_F(FileList, SortsByCharacterCodes) {
  struct Case {
    std::vector<std::string> in, out;
  };
  // AB.MOL precedes ABC.MOL because '.' (46) is below 'C' (67). The \xE9 name comes last only if
  // bytes compare as unsigned: 233 against 90 for 'Z'.
  for (const Case& c :
       {Case{{"a.mol", "B.MOL"}, {"B.MOL", "a.mol"}},
        Case{{"ABC.MOL", "AB.MOL"}, {"AB.MOL", "ABC.MOL"}},
        Case{{"Z.DAT", "_.DAT", "0.DAT", "~A.DAT"}, {"0.DAT", "Z.DAT", "_.DAT", "~A.DAT"}},
        Case{{"ONE.MOL"}, {"ONE.MOL"}}, Case{{"\xE9.MOL", "Z.MOL"}, {"Z.MOL", "\xE9.MOL"}}}) {
    list.count = int16_t(c.in.size());
    for (size_t i = 0; i < c.in.size(); ++i) list.files[i + 1] = c.in[i];
    // Cleared first, so a true value afterwards can only come from sort_files, even with a single
    // entry.
    state::news = false;
    app::sort_files(list);
    EXPECT_TRUE(state::news);
    EXPECT_EQ(std::vector<std::string>(list.files + 1, list.files + 1 + c.in.size()), c.out);
  }
}

TEST_F(FileList, NamesRightAlignedAndTheSelectedFieldRed) {
  list.count = 3;
  list.files[1] = "A.MOL";
  list.files[2] = "TWELVECH.MOL";
  list.files[3] = "C.MOL";
  list.sel = 2;
  state::news = true;
  app::show_files(list);
  EXPECT_FALSE(state::news);
  EXPECT_EQ(screen_text(5, 14, 27), "        A.MOL ");
  EXPECT_EQ(screen_text(6, 14, 27), " TWELVECH.MOL ");
  EXPECT_EQ(screen_text(7, 14, 27), "        C.MOL ");
  for (int y = 5; y <= 7; ++y) {
    EXPECT_EQ(bg(14, y), 1);
    // Only the twelve name columns turn red; the margins at 14 and 27 keep the window's colour.
    for (int x = 15; x <= 26; ++x) EXPECT_EQ(bg(x, y), y == 6 ? 4 : 1) << x << "," << y;
    EXPECT_EQ(fg(20, y), 14);
    EXPECT_EQ(bg(27, y), 1);
  }
  for (int y = 8; y <= 20; ++y) EXPECT_EQ(screen_text(y, 14, 27), std::string(14, ' '));
  EXPECT_EQ(bg(14, 20), 1);
  EXPECT_EQ(bg(13, 5), 0);
  EXPECT_EQ(bg(28, 5), 0);
}

// Sequences of list keys at 5, 16, 17 and 20 entries: selection, offset
// and the first name the window shows.
TEST_F(FileList, ListKeysScroll) {
  struct Case {
    int count;
    std::vector<uint8_t> scans;
    int sel, offset;
  };
  namespace scan = pc::keys::scan;
  const uint8_t U = scan::up, D = scan::down, H = scan::home, E = scan::end;
  // The window has 16 rows. With 17 entries, 15 downs reach entry 16 unscrolled and the next gives
  // offset 1. With 20, End gives offset 4; 16 ups then select entry 4, above the first visible
  // entry 5, so the offset drops to 3.
  for (const Case& c : {
           Case{5, {U}, 1, 0},
           Case{5, {D, D}, 3, 0},
           Case{5, {E}, 5, 0},
           Case{5, {E, D}, 5, 0},
           Case{5, {E, H}, 1, 0},
           Case{16, {E}, 16, 0},
           Case{16, {E, D}, 16, 0},
           Case{17, std::vector<uint8_t>(15, D), 16, 0},
           Case{17, std::vector<uint8_t>(16, D), 17, 1},
           Case{17, {E}, 17, 1},
           Case{17, {E, U}, 16, 1},
           Case{20, {E}, 20, 4},
           Case{20, {E, H}, 1, 0},
           Case{20, {E, U, U, U, U}, 16, 4},
           Case{20, std::vector<uint8_t>{E, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U}, 4, 3},
           Case{20, {D, 45, 82, 67}, 2, 0},
       }) {
    make_list(c.count);
    app::show_files(list);
    for (uint8_t s : c.scans) app::list_key(list, s);
    EXPECT_EQ(list.sel, c.sel) << c.count << " entries, " << c.scans.size() << " keys";
    EXPECT_EQ(list.offset, c.offset) << c.count << " entries, " << c.scans.size() << " keys";
    EXPECT_EQ(screen_text(5, 15, 26), std::string(5, ' ') + list.files[c.offset + 1]);
    // Selection 17 at offset 1 lies on row 20, the last one. Nothing redraws after the keys, so
    // list_key itself must have updated the screen.
    const int row = 5 + c.sel - c.offset - 1;
    EXPECT_EQ(bg(20, row), 4);
  }
}

class MouseMenu : public FileList {
 protected:
  int16_t up_moves = 0, down_moves = 0;
  void SetUp() override {
    ASSERT_TRUE(textui::Init_Mouse());
    make_list(20);
  }
  // One poll of the menu's mouse step after the given vertical movement.
  void poll(int dy) {
    // A zero movement sends no mouse event, so the poll sees an idle mouse.
    if (dy != 0) pc.host.mouse_move(0, dy);
    app::mouse_menu(list, up_moves, down_moves);
  }
};

// Moves per poll and the entry selected after each poll.
TEST_F(MouseMenu, SelectionStepsEveryThirdPollInOneDirection) {
  struct Case {
    std::vector<int> moves;
    std::vector<int> sels;
  };
  // Idle polls keep the count, but a reversal discards it: after 8, 8, -8 three more downward
  // polls are needed. A step also restarts the count, so six polls move two entries.
  for (const Case& c : {
           Case{{8, 8, 8}, {1, 1, 2}},
           Case{{8, 8, -8, 8, 8, 8}, {1, 1, 1, 1, 1, 2}},
           Case{{8, 0, 8, 0, 8}, {1, 1, 1, 1, 2}},
           Case{{8, 8, 8, 8, 8, 8}, {1, 1, 2, 2, 2, 3}},
           Case{{8, 8, 8, -8, -8, -8}, {1, 1, 2, 2, 2, 1}},
           Case{{-8, -8, -8}, {1, 1, 1}},
       }) {
    make_list(20);
    // The counters belong to the caller and persist between polls, so each case must start them at
    // zero.
    up_moves = down_moves = 0;
    std::vector<int> sels;
    for (int m : c.moves) {
      poll(m);
      sels.push_back(list.sel);
    }
    EXPECT_EQ(sels, c.sels);
  }
}

TEST_F(MouseMenu, RightButtonStepsDownEverySevenHundredMilliseconds) {
  make_list(3);
  // Pressed once and never released, so each poll sees the button held.
  pc.host.mouse_button(pc::mouse::right, true);
  std::vector<int> sels;
  const uint32_t start = pc::now_ms();
  for (int i = 0; i < 4; ++i) {
    poll(0);
    sels.push_back(list.sel);
  }
  EXPECT_EQ(sels, (std::vector<int>{2, 3, 3, 3}));
  // Each held poll pauses, at the last entry too.
  EXPECT_GE(pc::now_ms() - start, 4 * 700u);
  // Four pauses make 2800 ms; the upper bound shows that no poll pauses twice.
  EXPECT_LT(pc::now_ms() - start, 4 * 700u + 50);
}

}  // namespace
