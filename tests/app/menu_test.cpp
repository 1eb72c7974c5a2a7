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
  for (const Case& c : {Case{"C:\\KALOSKOP\\KALOSKOP.EXE", "", "C:\\KALOSKOP"},
                        Case{"C:\\A\\B\\KALOSKOP", "", "C:\\A\\B"},
                        Case{"C:/TMP/KS/kaloskop", "", "C:/TMP/KS"},
                        Case{"KALOSKOP.EXE", "", "c:\\kaloskop"},
                        Case{"", "", "c:\\kaloskop"},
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
  app::option.ftnum = 2;
  app::option.datpath = home.dos();
  app::read_dir(list, "*.dat");
  list.sel = 1;
  app::taste = 13;
  app::show_selected(list);
  EXPECT_EQ(app::taste, 255);
  EXPECT_EQ(app::fname, "No files!");
  EXPECT_EQ(pc::testing::screen_text(5, 14, 27), "    No files! ");
}

TEST_F(MenuSteps, ReaderFollowsTheFileType) {
  // A file type that names neither reader reads nothing.
  app::option.filetype = "*.xyz";
  EXPECT_FALSE(app::read_molecule("A.XYZ"));
  app::taste = 13;
  app::tfilelist list;
  list.count = 1;
  list.files[1] = "A.XYZ";
  list.sel = 1;
  app::show_selected(list);
  EXPECT_EQ(app::taste, 255);  // Enter is not repeated by the loop
}

}  // namespace
