// What the menu does when the host does not go along: saves that cannot be
// done, paths given relative or too long, entries gone since the list was
// drawn, a button still held from the view, data files that cannot be read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app_fixture.h"
#include "molecule/model.h"
#include "molecule/readers.h"
#include "pc/dos/files.h"
#include "pc/testing/permissions.h"
#include "tests/support/molecules.h"

namespace {

using namespace app_test;
using pc::testing::screen_text;

class Recovery : public AppTest {
 protected:
  std::string encoded(const state::toptions& r) {
    std::string bytes(sizeof(state::toptions), '\0');
    app::encode_options(r, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
  }
  void some_options() {
    state::option = state::toptions{};
    state::option.ftnum = 2;
    state::option.idnum = 1;
    state::option.molpath = home.dos();
    state::option.datpath = home.dos();
    state::option.speed = 3;
    state::set_option_names();
  }
  // Row 24 from column 1, trailing blanks removed.
  static std::string status_row() {
    std::string row = screen_text(24, 1, 79);
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }
  mode_t mode_of(const std::string& name) const {
    struct stat st {};
    stat((home.path + "/" + name).c_str(), &st);
    return st.st_mode & 07777;
  }
};

// The red line is read at its key wait: with no key the test host ends the
// program there, after the save has cleaned up.
TEST_F(Recovery, AFailedSaveSaysWhyAndLeavesTheOldFile) {
  struct Case {
    const char* what;
    void (*make)(const pc::testing::TempDir&);
    const char* line;
    bool old_file;
  };
  const Case cases[] = {
      {"kaloskop.cfg is a directory",
       [](const pc::testing::TempDir& h) { h.mkdir("kaloskop.cfg"); },
       "options not saved - cannot replace kaloskop.cfg: a directory", false},
      {"KALOSKOP.NEW is a directory",
       [](const pc::testing::TempDir& h) {
         h.mkdir("KALOSKOP.NEW");
         h.write("kaloskop.cfg", "old record");
       },
       "options not saved - cannot create KALOSKOP.NEW: a directory", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::testing::TempDir fresh;
    state::mypath = fresh.dos();
    c.make(fresh);
    some_options();
    EXPECT_EQ(exit_status_of([] { app::save_options(); }), 124);
    EXPECT_EQ(status_row(), c.line);
    EXPECT_EQ(pc::console::cell(1, 24).attribute, 0x4E);
    if (c.old_file) {
      EXPECT_EQ(fresh.read("kaloskop.cfg"), "old record");
    }
    struct stat st {};
    const bool new_is_dir =
        stat((fresh.path + "/KALOSKOP.NEW").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const bool new_exists = stat((fresh.path + "/KALOSKOP.NEW").c_str(), &st) == 0;
    EXPECT_EQ(new_exists, new_is_dir) << "no new file left behind";
  }
}

// A disk that fills up during the write, made by a limit on file size.
TEST_F(Recovery, ASaveOntoAFullDiskLeavesTheOldFile) {
  home.write("kaloskop.cfg", "old record");
  some_options();
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 100;
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = exit_status_of([] { app::save_options(); });
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(status, 124);
  EXPECT_EQ(status_row(), "options not saved - cannot write KALOSKOP.NEW: disk write error");
  EXPECT_EQ(home.read("kaloskop.cfg"), "old record");
  EXPECT_NE(access((home.path + "/KALOSKOP.NEW").c_str(), F_OK), 0);
}

// A kaloskop.cfg made read-only is not replaced: the red line says why, the
// file keeps its record and its mode, and nothing is left beside it. The
// file's own read-only attribute decides, so this holds also for a process
// that may write past access bits.
TEST_F(Recovery, AReadOnlyConfigurationIsNotReplaced) {
  home.write("kaloskop.cfg", "old record");
  ASSERT_EQ(chmod((home.path + "/kaloskop.cfg").c_str(), 0444), 0);
  some_options();
  EXPECT_EQ(exit_status_of([] { app::save_options(); }), 124);
  EXPECT_EQ(status_row(), "options not saved - cannot replace kaloskop.cfg: access denied");
  EXPECT_EQ(home.read("kaloskop.cfg"), "old record");
  EXPECT_EQ(mode_of("kaloskop.cfg"), 0444u);
  EXPECT_NE(access((home.path + "/KALOSKOP.NEW").c_str(), F_OK), 0);
}

TEST_F(Recovery, AReadOnlyHomeIsNotSavedTo) {
  home.write("kaloskop.cfg", "old record");
  ASSERT_EQ(chmod(home.path.c_str(), 0555), 0);
  some_options();
  {
    const pc::testing::PermissionsHold hold;
    if (!hold.holds()) {
      chmod(home.path.c_str(), 0755);
      GTEST_SKIP() << "this process writes past access bits";
    }
    EXPECT_EQ(exit_status_of([] { app::save_options(); }), 124);
  }
  chmod(home.path.c_str(), 0755);
  EXPECT_EQ(status_row(), "options not saved - cannot create KALOSKOP.NEW: access denied");
  EXPECT_EQ(home.read("kaloskop.cfg"), "old record");
}

TEST_F(Recovery, AFailedSaveLetsTheMenuGoOn) {
  home.mkdir("kaloskop.cfg");
  some_options();
  pc.host.key('x');
  app::save_options();
  EXPECT_EQ(pc.host.beeps, 1);
  EXPECT_EQ(state::taste, 'Z');
  EXPECT_EQ(status_row(), "");
}

TEST_F(Recovery, ASaveReplacesALeftoverAndKeepsTheAccessBits) {
  for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
    SCOPED_TRACE(mode);
    home.write("kaloskop.cfg", "old record");
    ASSERT_EQ(chmod((home.path + "/kaloskop.cfg").c_str(), mode), 0);
    home.write("KALOSKOP.NEW", "left over from an earlier try");
    some_options();
    app::save_options();
    EXPECT_EQ(pc.host.beeps, 0);
    EXPECT_EQ(home.read("kaloskop.cfg"), encoded(state::option));
    EXPECT_EQ(mode_of("kaloskop.cfg"), mode);
    EXPECT_NE(access((home.path + "/KALOSKOP.NEW").c_str(), F_OK), 0);
  }
}

// Relative paths name folders from the home directory, whatever the
// current one; the result is the full path and the current one stays.
TEST_F(Recovery, FullPathsFromTheHomeDirectory) {
  home.mkdir("MOLS");
  home.mkdir("MOLS/SUB");
  const std::string h = home.dos();
  const std::string parent = h.substr(0, h.rfind('\\'));
  struct Case {
    const char* given;
    std::string full;
  };
  const Case cases[] = {
      {"MOLS", h + "\\MOLS"},
      {"mols\\sub", h + "\\MOLS\\SUB"},
      {"..", parent},
      {".", h},
      {"", h},
      {"C:MOLS", h + "\\MOLS"},
      {"MOLS\\SUB\\..\\.\\", h + "\\MOLS"},
      {"C:\\", "C:\\"},
      {"NOSUCH", ""},
      {"MOLS\\NOSUCH\\..", ""},
  };
  ASSERT_EQ(pc::dos::chdir(h + "\\MOLS\\SUB"), 0);
  const std::string current = pc::dos::getdir();
  for (const Case& c : cases) {
    std::string full = app::full_dir(c.given);
    // The home's own folders are named as the machine shows them.
    EXPECT_EQ(full, c.full) << c.given;
    EXPECT_EQ(pc::dos::getdir(), current) << c.given;
  }
}

// Relative paths in the record stay as they were written, each list is
// read from the home directory wherever the menu stands, and a save keeps
// them, so that a home folder moved elsewhere still finds its data.
TEST_F(Recovery, RelativePathsInTheRecordAreKeptAndTakenFromTheHome) {
  home.mkdir("MOLS");
  home.mkdir("ELSEWHERE");
  home.write("MOLS/A.MOL", "x");
  home.write("B.DAT", "x");
  state::toptions r{};
  r.ftnum = 1;
  r.idnum = 1;
  r.resol = 1;
  r.molpath = "mols";
  r.datpath = ".";
  r.speed = 2;
  home.write("kaloskop.cfg", encoded(r));
  ASSERT_EQ(pc::dos::chdir(home.dos() + "\\ELSEWHERE"), 0);
  app::load_options();
  EXPECT_EQ(pc.host.beeps, 0);
  EXPECT_EQ(state::option.molpath.view(), "mols");
  EXPECT_EQ(state::option.datpath.view(), ".");
  EXPECT_EQ(state::option.speed, 2);

  struct Case {
    uint8_t ftnum;
    std::string dir, first;
  };
  for (const Case& c : {Case{1, home.dos() + "\\MOLS", "A.MOL"}, Case{2, home.dos(), "B.DAT"}}) {
    for (const std::string& from : {home.dos() + "\\ELSEWHERE", home.dos() + "\\MOLS"}) {
      ASSERT_EQ(pc::dos::chdir(from), 0);
      state::option.ftnum = c.ftnum;
      state::set_option_names();
      app::tfilelist list;
      app::read_dir(list, state::option.filetype.str());
      EXPECT_EQ(list.files[1], c.first) << from;
      EXPECT_EQ(pc::dos::getdir(), c.dir) << from;
    }
  }
  EXPECT_EQ(pc.host.beeps, 0);

  app::save_options();
  const std::string saved = home.read("kaloskop.cfg");
  ASSERT_EQ(saved.size(), sizeof(state::toptions));
  EXPECT_EQ(saved.substr(21, 5), std::string("\x04mols"));
  EXPECT_EQ(saved.substr(277, 2), std::string("\x01."));
}

TEST_F(Recovery, APathTooLongInFullIsRefused) {
  std::string deep, dos_deep;
  for (int i = 0; i < 28; ++i) {
    const std::string name = "DEEPDIR" + std::to_string(i % 10);
    deep += (i ? "/" : "") + name;
    dos_deep += (i ? "\\" : "") + name;
    home.mkdir(deep);
  }
  ASSERT_LE(dos_deep.size(), app::max_path);
  ASSERT_GT(home.dos().size() + 1 + dos_deep.size(), app::max_path);
  EXPECT_TRUE(app::check_path("DEEPDIR0\\DEEPDIR1"));
  EXPECT_EQ(pc.host.beeps, 0);
  // The relative path fits the record; its full form does not.
  EXPECT_EQ(exit_status_of([&] { app::check_path(dos_deep); }), 124);
  EXPECT_EQ(status_row(),
            "path longer than 255 characters in full - edit path and/or save configuration.");
}

// An entry deleted after the list was drawn: the red line, then the list
// read again with the first entry selected.
TEST_F(Recovery, AnEntryGoneSinceTheListWasDrawn) {
  state::option.ftnum = 2;
  state::option.filetype = "*.dat";
  state::option.datpath = home.dos();
  home.write("AAA.DAT", "chemical_name(x).\r\n");
  home.write("WATER.DAT", "chemical_name(water).\r\n");
  app::tfilelist list;
  app::read_dir(list, "*.dat");
  app::sort_files(list);
  ASSERT_EQ(list.count, 2);
  std::remove((home.path + "/WATER.DAT").c_str());
  list.sel = 2;
  pc.host.key('x');
  app::show_selected(list);
  EXPECT_EQ(pc.host.beeps, 1);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.files[1], "AAA.DAT");
  EXPECT_EQ(list.sel, 1);
  EXPECT_EQ(screen_text(5, 15, 26), "     AAA.DAT");
  EXPECT_EQ(screen_text(6, 15, 26), std::string(12, ' '));
}

// The name the list shows opens the file it stood for, though a file whose
// short name would once have come first has been added since.
TEST_F(Recovery, AListedShortNameOpensItsFileAfterNewcomers) {
  state::option.ftnum = 2;
  state::option.filetype = "*.dat";
  state::option.datpath = home.dos();
  home.write("longname_b.dat", testsupport::water_dat);
  app::tfilelist list;
  app::read_dir(list, "*.dat");
  ASSERT_EQ(list.count, 1);
  home.write("longname_a.dat", "not a molecule\r\n");
  home.write("longname_0.dat", "not a molecule\r\n");
  molecule::ReadResult read;
  EXPECT_EQ(exit_status_of([&] { read = app::read_molecule(list.files[1]); }), -1)
      << screen_text(24, 1, 79);
  ASSERT_TRUE(read.read) << read.refusal;
  EXPECT_EQ(molecule::atomzahl, 3);
  molecule::delete_pointerlist();
  molecule::atomzahl = 0;
}

TEST_F(Recovery, ADataDirectoryGoneGivesAnEmptyList) {
  state::option.ftnum = 1;
  state::option.filetype = "*.mol";
  state::option.molpath = home.dos() + "\\GONE";
  app::tfilelist list;
  pc.host.key('x');
  app::read_dir(list, "*.mol");
  EXPECT_EQ(pc.host.beeps, 1);
  EXPECT_EQ(list.count, 1);
  EXPECT_EQ(list.files[1], app::no_files);
}

TEST_F(Recovery, AButtonHeldFromTheViewCountsOnlyOncePressedAgain) {
  ASSERT_TRUE(app::setup_mouse());
  app::tfilelist list;
  list.count = 3;
  for (int i = 1; i <= 3; ++i)
    list.files[i] = std::string("F").append(std::to_string(i)).append(".DAT");
  list.sel = 1;
  int16_t up = 0, down = 0;
  pc.host.mouse_button(pc::mouse::right, true);
  app::button_held[1] = true;
  app::mouse_menu(list, up, down);
  app::mouse_menu(list, up, down);
  EXPECT_EQ(list.sel, 1) << "still the press that ended the view";
  pc.host.mouse_button(pc::mouse::right, false);
  app::mouse_menu(list, up, down);
  EXPECT_FALSE(app::button_held[1]);
  EXPECT_EQ(list.sel, 1);
  pc.host.mouse_button(pc::mouse::right, true);
  app::mouse_menu(list, up, down);
  EXPECT_EQ(list.sel, 2);
}

TEST_F(Recovery, ADataFileThatCannotBeReadIsNotCalledMissing) {
  home.write("KALOSKOP.BTM", "x");
  home.write("KALOSKOP.PAL", "x");
  home.mkdir("KALOSKOP.DOC");
  EXPECT_FALSE(app::test_files());
  EXPECT_EQ(pc.host.out,
            "Error: cannot read KALOSKOP.DOC (a directory)!\nError: KALOSKOP.TAB not found!\n");
}

}  // namespace
