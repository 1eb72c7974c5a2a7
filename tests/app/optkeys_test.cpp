// The option keys of the menu and the options window they redraw.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/screens.h"
#include "app_fixture.h"

namespace {

using namespace app_test;
using pc::testing::screen_text;

class OptionKeys : public AppTest {
 protected:
  explicit OptionKeys(bool mouse = true) : AppTest(settings_with(mouse)) {}
  app::tfilelist list;

  void SetUp() override {
    home.mkdir("MOLS");
    home.write("MOLS/ONE.MOL", "x");
    home.write("MOLS/TWO.MOL", "x");
    home.write("A.DAT", "x");
    state::option.ftnum = 2;
    state::option.idnum = 1;
    state::option.bonds = state::option.atoms = state::option.center = true;
    state::option.resol = 2;
    state::option.molpath = home.dos() + "\\MOLS";
    state::option.datpath = home.dos();
    state::option.speed = 2;
    state::set_option_names();
  }
  void press(uint8_t key) {
    state::taste = key;
    app::option_keys(list);
  }
  // The value column of an options window line (1-14).
  std::string value(int line) { return screen_text(4 + line, 56, 63); }
};

TEST_F(OptionKeys, WindowLinesAndColours) {
  app::show_options();
  const std::vector<std::string> lines = {
      "       Options:         ", "------------------------", "(f)iletype    :    *.dat",
      "(i)nput device: kbd only", "(b)onds       :     TRUE", "(a)toms       :     TRUE",
      "(c)enter mol  :     TRUE", "(r)esolution  :  640x480", "------------------------",
      "(C)redits               ", "(R)ead docfile          ", "------------------------",
      "(e)dit path to datafiles", "(s)ave options          "};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(screen_text(5 + int(i), 40, 63), lines[i]);
    EXPECT_EQ(bg(40, 5 + int(i)), 1);
  }
}

// Booleans after b and a from each state: the keys never turn both off.
TEST_F(OptionKeys, BondsAndAtoms) {
  struct Case {
    uint8_t key;
    bool bonds, atoms;
    bool want_bonds, want_atoms;
  };
  for (const Case& c : {Case{'b', true, false, false, true}, Case{'a', true, false, true, true},
                        Case{'b', false, true, true, true}, Case{'b', true, true, false, true},
                        Case{'a', true, true, true, false}, Case{'a', false, true, true, false}}) {
    state::option.bonds = c.bonds;
    state::option.atoms = c.atoms;
    press(c.key);
    EXPECT_EQ(state::option.bonds, c.want_bonds) << c.key << c.bonds << c.atoms;
    EXPECT_EQ(state::option.atoms, c.want_atoms) << c.key << c.bonds << c.atoms;
    EXPECT_EQ(state::taste, 'Z');
    EXPECT_EQ(value(5), c.want_bonds ? "    TRUE" : "   FALSE");
    EXPECT_EQ(value(6), c.want_atoms ? "    TRUE" : "   FALSE");
  }
}

TEST_F(OptionKeys, ResolutionWrapsAndGrafmodeFollows) {
  const std::vector<std::string> shown = {"320x200", "640x400", "640x480", "800x600"};
  for (int from = 0; from <= 3; ++from) {
    state::option.resol = uint8_t(from);
    press('r');
    const int want = (from + 1) % 4;
    EXPECT_EQ(state::option.resol, want);
    EXPECT_EQ(state::grafmode, want);
    EXPECT_EQ(value(8), " " + shown[size_t(want)]);
    EXPECT_EQ(state::taste, 255);
  }
}

TEST_F(OptionKeys, CenterToggles) {
  press('c');
  EXPECT_FALSE(state::option.center);
  EXPECT_EQ(value(7), "   FALSE");
  press('c');
  EXPECT_TRUE(state::option.center);
  EXPECT_EQ(state::taste, 'Z');
}

TEST_F(OptionKeys, InputDeviceWithAMouseDriver) {
  press('i');
  EXPECT_EQ(state::option.idnum, 2);
  EXPECT_EQ(value(4), "   mouse");
  press('i');
  EXPECT_EQ(state::option.idnum, 1);
  EXPECT_EQ(value(4), "kbd only");
  state::option.idnum = 3;  // "wait..." from a stored record goes round to 1
  press('i');
  EXPECT_EQ(state::option.idnum, 1);
  EXPECT_EQ(state::taste, 255);
}

class NoMouseDriver : public OptionKeys {
 protected:
  NoMouseDriver() : OptionKeys(false) {}
};

// Without a driver the device becomes "mouse" while the driver is asked and
// falls back to "kbd only" when none answers.
TEST_F(NoMouseDriver, InputDeviceFallsBackToKeyboard) {
  press('i');
  EXPECT_EQ(state::option.idnum, 1);
  EXPECT_EQ(state::option.inputdevice.view(), "kbd only");
  EXPECT_EQ(value(4), "kbd only");
  EXPECT_EQ(state::taste, 255);
  EXPECT_FALSE(app::setup_mouse());
}

TEST_F(OptionKeys, FileTypeRescansTheOtherDirectory) {
  app::read_dir(list, "*.dat");
  list.sel = 1;
  press('f');
  EXPECT_EQ(state::option.ftnum, 1);
  EXPECT_EQ(state::option.filetype.view(), "*.mol");
  EXPECT_EQ(value(3), "   *.mol");
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.files[1], "ONE.MOL");
  EXPECT_EQ(list.sel, 1);
  EXPECT_EQ(list.offset, 0);
  EXPECT_EQ(screen_text(5, 15, 26), "     ONE.MOL");
  EXPECT_EQ(bg(20, 5), 4);
  EXPECT_EQ(pc::dos::getdir(), home.dos() + "\\MOLS");
  EXPECT_EQ(state::taste, 255);
  press('f');
  EXPECT_EQ(state::option.filetype.view(), "*.dat");
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.files[1], "A.DAT");
}

TEST_F(OptionKeys, SaveWritesTheRecord) {
  press('s');
  EXPECT_EQ(home.read("kaloskop.cfg").size(), 534u);
  EXPECT_EQ(state::taste, 'Z');
}

TEST_F(OptionKeys, CreditsWaitForAKey) {
  pc.host.key('x', 0, 5);
  press('C');
  EXPECT_EQ(pc.host.beeps, 1);
  EXPECT_EQ(state::taste, 'Z');
}

TEST_F(OptionKeys, OtherValuesDoNothing) {
  for (uint8_t k : {uint8_t('Z'), uint8_t(255), uint8_t('x'), uint8_t('I'), uint8_t(72)}) {
    const state::toptions before = state::option;
    press(k);
    EXPECT_EQ(state::taste, k);
    EXPECT_EQ(std::memcmp(&before, &state::option, sizeof before), 0) << int(k);
  }
}

// The path editor leaves a path only once it can be entered: a rejected
// one gives the red line, a key, and the prompt again.
TEST_F(OptionKeys, PathEditorRejectsUntilThePathExists) {
  const std::vector<Key> clear = {testsupport::keys::home, ctrl_q, ctrl_y};
  queue(clear + text(home.dos() + "\\NOPE") +
        std::vector<Key>{enter, Key{'k'}} +  // the key dismisses the red line
        clear + text(home.dos() + "\\MOLS") +
        std::vector<Key>{enter, enter});  // the dat path as it stands
  press('e');
  EXPECT_EQ(pc.host.beeps, 1);
  EXPECT_EQ(state::option.molpath.view(), home.dos() + "\\MOLS");
  EXPECT_EQ(state::option.datpath.view(), home.dos());
  EXPECT_EQ(state::taste, 'Z');
  EXPECT_FALSE(pc::console::cursor().visible());
  EXPECT_EQ(screen_text(24, 1, 79), std::string(79, ' '));
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.files[1], "A.DAT");
  EXPECT_EQ(pc::dos::getdir(), home.dos());
}

// A path typed relative is kept as typed, in the record and in the field
// the next time, and each list is read from it through the home directory.
TEST_F(OptionKeys, PathEditorKeepsThePathAsTyped) {
  const std::vector<Key> clear = {testsupport::keys::home, ctrl_q, ctrl_y};
  queue(clear + text("mols\\..\\mols") + std::vector<Key>{enter} + clear + text(".") +
        std::vector<Key>{enter});
  press('e');
  EXPECT_EQ(pc.host.beeps, 0);
  EXPECT_EQ(state::option.molpath.view(), "mols\\..\\mols");
  EXPECT_EQ(state::option.datpath.view(), ".");
  EXPECT_EQ(list.files[1], "A.DAT");
  press('f');
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.files[1], "ONE.MOL");
  EXPECT_EQ(pc::dos::getdir(), home.dos() + "\\MOLS");
  EXPECT_EQ(exit_status_of([&] { press('e'); }), 124);
  EXPECT_EQ(screen_text(24, 22, 34), "mols\\..\\mols ");
}

// Seen at the key read that finds nothing: the prompt on row 24, green,
// the path in the field from column 22.
TEST_F(OptionKeys, PathEditorPrompt) {
  EXPECT_EQ(exit_status_of([&] { press('e'); }), 124);
  EXPECT_EQ(screen_text(24, 1, 21), "path to *.mol files: ");
  EXPECT_EQ(bg(1, 24), 2);
  EXPECT_EQ(screen_text(24, 22, 21 + int(state::option.molpath.size())),
            state::option.molpath.view());
  EXPECT_TRUE(pc::console::cursor().visible());
}

// A data path longer than the field: the prompt stays, the field shows
// the part around the cursor, and the path can be edited at its end.
TEST_F(OptionKeys, PathEditorTakesPathsLongerThanItsField) {
  std::string deep = home.dos();
  std::string host = "";
  for (int i = 0; i < 9; ++i) {
    host.append(i ? "/FOLDER" : "FOLDER").push_back(char('0' + i));
    home.mkdir(host);
    deep += "\\FOLDER" + std::string(1, char('0' + i));
  }
  home.mkdir(host + "/MOLS");
  ASSERT_GT(deep.size(), 57u);
  state::option.molpath = deep;
  queue(std::vector<Key>{testsupport::keys::end} + text("\\MOLS"));
  EXPECT_EQ(exit_status_of([&] { press('e'); }), 124);
  EXPECT_EQ(screen_text(24, 1, 21), "path to *.mol files: ");
  const std::string edited = deep + "\\MOLS";
  EXPECT_EQ(screen_text(24, 22, 77), edited.substr(edited.size() - 56));
  EXPECT_EQ(pc::console::cursor().x, 78);
  EXPECT_EQ(screen_text(23, 1, 80), std::string(80, ' ')) << "the row did not scroll";

  queue(std::vector<Key>{testsupport::keys::end} + text("\\MOLS") + std::vector<Key>{enter, enter});
  press('e');
  EXPECT_EQ(pc.host.beeps, 0);
  EXPECT_EQ(state::option.molpath.view(), edited);
}

}  // namespace
