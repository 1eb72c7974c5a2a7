// The menu's own steps: the home directory, the data files, the reader's
// choice and Enter on the placeholder.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"

namespace {

using namespace app_test;

TEST(HomeDirectory, FromTheProgramPath) {
  struct Case {
    const char* program;
    const char* tooldir;
    const char* home;
  };
  for (const Case& c :
       {Case{"C:\\KALOSKOP\\KALOSKOP.EXE", "", "C:\\KALOSKOP"},
        Case{"C:\\A\\B\\KALOSKOP", "", "C:\\A\\B"}, Case{"C:/TMP/KS/kaloskop", "", "C:/TMP/KS"},
        Case{"KALOSKOP.EXE", "", "c:\\kaloskop"}, Case{"", "", "c:\\kaloskop"},
        Case{"C:\\TP\\BIN\\KALOSKOP.EXE", "C:\\TP\\BIN", "c:\\kaloskop"},
        Case{"C:\\TP\\BIN\\KALOSKOP.EXE", "c:\\tp\\bin", "C:\\TP\\BIN"}}) {
    EXPECT_EQ(app::home_from_program_path(c.program, c.tooldir), c.home) << c.program;
  }
}

class MenuSteps : public AppTest {};

TEST_F(MenuSteps, EveryMissingDataFileGetsItsLine) {
  home.write("KALOSKOP.BTM", "x");
  home.write("KALOSKOP.DOC", "x");
  EXPECT_FALSE(app::test_files());
  EXPECT_EQ(pc.host.out, "Error: KALOSKOP.PAL not found!\nError: KALOSKOP.TAB not found!\n");
  home.write("KALOSKOP.PAL", "x");
  home.write("KALOSKOP.TAB", "x");
  pc.host.out.clear();
  EXPECT_TRUE(app::test_files());
  EXPECT_EQ(pc.host.out, "");
}

TEST_F(MenuSteps, EnterOnThePlaceholderShowsNothing) {
  app::tfilelist list;
  state::option.ftnum = 2;
  state::option.datpath = home.dos();
  app::read_dir(list, "*.dat");
  list.sel = 1;
  state::taste = 13;
  app::show_selected(list);
  EXPECT_EQ(state::taste, 255);
  EXPECT_EQ(state::fname, "No files!");
  EXPECT_EQ(pc::testing::screen_text(5, 14, 27), "    No files! ");
}

TEST_F(MenuSteps, ReaderFollowsTheFileType) {
  // A file type that names neither reader reads nothing.
  state::option.filetype = "*.xyz";
  EXPECT_FALSE(app::read_molecule("A.XYZ").read);
  state::taste = 13;
  app::tfilelist list;
  list.count = 1;
  list.files[1] = "A.XYZ";
  list.sel = 1;
  app::show_selected(list);
  EXPECT_EQ(state::taste, 255);  // Enter is not repeated by the loop
}

// The reader only reports; the menu shows the reason on the red line, seen
// from its key read (with no key the test host ends the program there).
TEST_F(MenuSteps, ARefusedFileIsShownOnTheRedLine) {
  state::option.filetype = "*.mol";
  home.write("BAD.MOL", "not a molecule\r\n");
  EXPECT_EQ(exit_status_of([] { app::read_molecule("BAD.MOL"); }), 124);
  EXPECT_EQ(pc::testing::screen_text(24, 1, 23), "*.mol - File corrupted!");
  EXPECT_EQ(pc::console::cell(1, 24).attribute, 0x4E);  // yellow on red
  EXPECT_GE(pc.host.beeps, 1);
}

}  // namespace
