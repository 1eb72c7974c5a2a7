// The real program, headless, meeting what a Linux host puts in its way:
// entries that are no molecule files, folders with long and relative
// names, saves that cannot be done, a home too deep for the record, a
// right button still held when the view ends. The program says what went
// wrong and goes on (or, before the menu, ends with one line).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/kaloskop_run.h"
#include "tests/support/molecules.h"

namespace {

namespace fs = std::filesystem;
using testsupport::bg;
using testsupport::fg;
using testsupport::RunOptions;
using testsupport::RunResult;

const char* const start = "wait 1500\n";

RunResult run(const std::string& script, std::map<std::string, std::string> files = {},
              const std::string& home = {}) {
  RunOptions o;
  o.script = start + script;
  o.files = std::move(files);
  o.home = home;
  return testsupport::run_kaloskop(o);
}

// The names in the list window (rows 5 to 20, columns 15 to 26).
std::vector<std::string> listed(const std::vector<std::string>& text) {
  std::vector<std::string> names;
  for (int row = 5; row <= 20 && size_t(row) <= text.size(); ++row) {
    std::string name = text[size_t(row - 1)].substr(14, 12);
    name.erase(0, name.find_first_not_of(' '));
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Row 24 of a shot, trailing blanks removed.
std::string status_row(const std::vector<std::string>& text) {
  if (text.size() < 24) return "(no shot)";
  std::string row = text[23];
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// A configuration record: *.dat, keyboard, all drawn, 640x480, both paths.
std::string config(const std::string& molpath, const std::string& datpath) {
  std::string cfg(534, '\0');
  const std::string types = std::string("\x05*.dat\x02\x08kbd only\x01\x01\x01\x01\x02", 21);
  cfg.replace(0, types.size(), types);
  cfg[21] = char(molpath.size());
  cfg.replace(22, molpath.size(), molpath);
  cfg[277] = char(datpath.size());
  cfg.replace(278, datpath.size(), datpath);
  cfg[533] = 2;
  return cfg;
}

std::string stored_path(const std::string& cfg, size_t at) {
  if (cfg.size() < 534) return "(no record)";
  return cfg.substr(at + 1, uint8_t(cfg[at]));
}

// A molecule file the *.dat reader accepts: water, three atoms.
const std::string water = testsupport::water_dat;

// Enter on a directory listed like a molecule file: the red line names it
// and why, then the menu stands with the list read again. The data folder
// is stored relative in kaloskop.cfg and found from the home directory.
TEST(MenuRecovery, EnterOnADirectoryNamesItAndTheMenuGoesOn) {
  const RunResult r =
      run("shot menu\nkey enter\nwait 300\nshot refused\nkey x\nwait 100\n"
          "shot after\nkey down\nkey enter\nwait 300\nshot view\nkey esc\n"
          "wait 300\nshot back\nkey ctrl-q\n",
          {{"kaloskop.cfg", config("MOLS", "MOLS")},
           {"MOLS/SUBDIR.DAT/INSIDE.TXT", "x"},
           {"MOLS/WATER.DAT", water}});
  ASSERT_EQ(r.status, 0) << r.out;
  const auto menu = testsupport::shot_text(r, "menu");
  EXPECT_EQ(listed(menu), (std::vector<std::string>{"SUBDIR.DAT", "WATER.DAT"}));
  const auto refused = testsupport::shot_text(r, "refused");
  EXPECT_EQ(status_row(refused), "cannot open SUBDIR.DAT: a directory");
  const auto attr = testsupport::shot_attr(r, "refused");
  ASSERT_EQ(attr.size(), 25u);
  EXPECT_EQ(bg(attr, 1, 24), 4);
  EXPECT_EQ(fg(attr, 1, 24), 14);
  const auto after = testsupport::shot_text(r, "after");
  EXPECT_EQ(listed(after), listed(menu));
  EXPECT_EQ(status_row(after), "");
  // The other entry still opens: the view came and went.
  testsupport::Image view;
  ASSERT_TRUE(testsupport::shot_png(r, "view", view));
  EXPECT_EQ(view.width, 640);
  EXPECT_EQ(view.height, 480);
  EXPECT_EQ(listed(testsupport::shot_text(r, "back")), listed(menu));
  EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Kaloskop terminated."), std::string::npos);
}

// Relative paths typed in the path editor are kept as typed; the file type
// key then enters them wherever the current directory is, and the saved
// record still finds the data after the home folder has moved.
TEST(MenuRecovery, RelativePathsFromTheEditorAreKeptAsTyped) {
  const RunResult r =
      run("key e\nkey ctrl-q\nkey ctrl-y\ntype MOLS\\..\\MOLS\nkey enter\n"
          "key ctrl-q\nkey ctrl-y\ntype C:MOLS\\.\nkey enter\nwait 100\nshot edited\n"
          "key f\nwait 100\nkey f\nwait 100\nkey s\nwait 100\nshot saved\nkey ctrl-q\n",
          {{"MOLS/WATER.DAT", water}, {"MOLS/BENZOL.MOL", ""}});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(listed(testsupport::shot_text(r, "edited")), (std::vector<std::string>{"WATER.DAT"}));
  EXPECT_EQ(listed(testsupport::shot_text(r, "saved")), (std::vector<std::string>{"WATER.DAT"}));
  const std::string cfg = testsupport::read_file(r.home + "/kaloskop.cfg");
  EXPECT_EQ(stored_path(cfg, 21), "MOLS\\..\\MOLS");
  EXPECT_EQ(stored_path(cfg, 277), "C:MOLS\\.");

  const std::string moved = fs::path(r.home).parent_path() / "moved";
  std::error_code ec;
  fs::rename(r.home, moved, ec);
  ASSERT_FALSE(ec) << ec.message();
  RunOptions again;
  again.script = start + std::string("shot menu\nkey ctrl-q\n");
  again.home = moved;
  const RunResult m = testsupport::run_kaloskop(again);
  ASSERT_EQ(m.status, 0) << m.out;
  const auto menu = testsupport::shot_text(m, "menu");
  EXPECT_EQ(listed(menu), (std::vector<std::string>{"WATER.DAT"}));
  EXPECT_EQ(status_row(menu), "");
}

// A save that cannot be done says so on the red line; the old file stays
// as it was, nothing is left beside it, and the program goes on.
TEST(MenuRecovery, AFailedSaveSaysWhyAndLosesNothing) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    const char* line;
  };
  const std::string old_cfg = config("", "");
  const Case cases[] = {
      {"kaloskop.cfg is a directory",
       {{"kaloskop.cfg/INSIDE.TXT", "x"}},
       "options not saved - cannot replace kaloskop.cfg: a directory"},
      {"a leftover KALOSKOP.NEW that cannot be replaced",
       {{"KALOSKOP.NEW/INSIDE.TXT", "x"}, {"kaloskop.cfg", old_cfg}},
       "options not saved - cannot create KALOSKOP.NEW: a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r =
        run("key c\nkey s\nwait 100\nshot line\nkey x\nwait 100\nshot menu\n"
            "key c\nwait 50\nshot goes_on\nkey ctrl-q\n",
            c.files);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto line = testsupport::shot_text(r, "line");
    EXPECT_EQ(status_row(line), c.line);
    const auto attr = testsupport::shot_attr(r, "line");
    ASSERT_EQ(attr.size(), 25u);
    EXPECT_EQ(bg(attr, 1, 24), 4);
    const auto goes_on = testsupport::shot_text(r, "goes_on");
    ASSERT_EQ(goes_on.size(), 25u);
    EXPECT_EQ(goes_on[10].substr(39, 24), "(c)enter mol  :     TRUE");
    EXPECT_EQ(status_row(goes_on), "");
    for (const auto& [name, content] : c.files) {
      if (name == "kaloskop.cfg") {
        EXPECT_EQ(testsupport::read_file(r.home + "/" + name), content);
      }
    }
    if (!c.files.count("KALOSKOP.NEW/INSIDE.TXT")) {
      EXPECT_FALSE(testsupport::file_exists(r.home + "/KALOSKOP.NEW"));
    }
    EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
  }
}

// A kaloskop.cfg made read-only is not replaced by s: the red line says
// why, and the file keeps its record and its mode. The file's read-only
// attribute decides, for root as for anyone.
TEST(MenuRecovery, AReadOnlyConfigurationIsKept) {
  const RunResult fresh = run("key ctrl-q\n", {{"kaloskop.cfg", config("", "")}});
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  const std::string cfg = fresh.home + "/kaloskop.cfg";
  ASSERT_EQ(chmod(cfg.c_str(), 0444), 0);
  const RunResult r =
      run("key c\nkey s\nwait 100\nshot line\nkey x\nwait 100\nkey ctrl-q\n", {}, fresh.home);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(status_row(testsupport::shot_text(r, "line")),
            "options not saved - cannot replace kaloskop.cfg: access denied");
  EXPECT_EQ(testsupport::read_file(cfg), config("", ""));
  struct stat st {};
  ASSERT_EQ(stat(cfg.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_FALSE(testsupport::file_exists(fresh.home + "/KALOSKOP.NEW"));
}

// Under a limit on file size below the record's 534 bytes the save fails as
// on a full disk (the red line, a key), leaving the old kaloskop.cfg and no
// KALOSKOP.NEW, and the program goes on to its normal end. No shots: they
// are larger than the limit too.
TEST(MenuRecovery, ASaveBeyondAFileSizeLimitLosesNothing) {
  RunOptions o;
  o.script = start + std::string("key s\nwait 100\nkey x\nwait 100\nkey ctrl-q\n");
  o.files = {{"kaloskop.cfg", config("", "")}};
  o.env = {{"KALOSKOP_SHOTS", ""}};
  o.file_size_limit = 400;
  const RunResult r = testsupport::run_kaloskop(o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(testsupport::read_file(r.home + "/kaloskop.cfg"), config("", ""));
  EXPECT_FALSE(testsupport::file_exists(r.home + "/KALOSKOP.NEW"));
  EXPECT_NE(r.out.find("Kaloskop terminated."), std::string::npos) << r.out;
}

// The home in a folder with a long name: the options saved there still
// name it after a sibling folder with the same first letters appears that
// sorts before it, so the next start lists the same files.
TEST(MenuRecovery, ASiblingWithTheSameFirstLettersChangesNothing) {
  const RunResult fresh = run("key ctrl-q\n");
  ASSERT_EQ(fresh.status, 0);
  const fs::path root = fs::path(fresh.home).parent_path();
  const fs::path home = root / "kaloskop molecules";
  std::error_code ec;
  fs::copy(fresh.home, home, fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();

  const RunResult saved = run("shot menu\nkey s\nwait 100\nkey ctrl-q\n", {}, home.string());
  ASSERT_EQ(saved.status, 0) << saved.out;
  const std::vector<std::string> before = listed(testsupport::shot_text(saved, "menu"));
  ASSERT_FALSE(before.empty());
  const std::string cfg = testsupport::read_file(home.string() + "/kaloskop.cfg");
  ASSERT_EQ(cfg.size(), 534u);
  EXPECT_EQ(stored_path(cfg, 277).find('~') != std::string::npos, true) << stored_path(cfg, 277);

  fs::create_directories(root / "kaloskop a", ec);
  std::ofstream(root / "kaloskop a" / "OTHER.DAT") << water;
  const RunResult again = run("shot menu\nkey ctrl-q\n", {}, home.string());
  ASSERT_EQ(again.status, 0) << again.out;
  const auto menu = testsupport::shot_text(again, "menu");
  EXPECT_EQ(listed(menu), before);
  EXPECT_EQ(status_row(menu), "");
}

// A home whose DOS path is longer than the record holds: one line, status 1.
TEST(MenuRecovery, AHomeTooDeepForTheRecordEndsWithOneLine) {
  const RunResult fresh = run("key ctrl-q\n");
  ASSERT_EQ(fresh.status, 0);
  fs::path deep = fs::path(fresh.home).parent_path();
  for (int i = 0; i < 30; ++i) deep /= "DEEPDIR" + std::to_string(i % 10);
  std::error_code ec;
  fs::create_directories(deep.parent_path(), ec);
  fs::copy(fresh.home, deep, fs::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_GT(deep.string().size(), 255u);
  const RunResult r = run("shot menu\nkey ctrl-q\n", {}, deep.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Error: the path of the home directory is longer than 255 characters!\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Kaloskop terminated."), std::string::npos) << r.out;
}

// A data file that is there but cannot be read is not called missing.
TEST(MenuRecovery, ADataFileThatCannotBeReadIsNamedSo) {
  RunOptions o;
  o.script = "wait 1500\nkey ctrl-q\n";
  o.remove = {"KALOSKOP.TAB"};
  o.files = {{"KALOSKOP.TAB/INSIDE.TXT", "x"}};
  const RunResult r = testsupport::run_kaloskop(o);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Error: cannot read KALOSKOP.TAB (a directory)!\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;
}

// The right button that ended the view moves the list only once it has
// been released and pressed again.
TEST(MenuRecovery, TheRightButtonThatLeftTheViewDoesNotMoveTheList) {
  const RunResult r =
      run("key enter\nwait 400\nmouse press right\nwait 1200\nshot held\n"
          "mouse release right\nwait 300\nshot released\nmouse press right\nwait 200\n"
          "mouse release right\nwait 900\nshot pressed\nkey ctrl-q\n");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const auto& [name, row] :
       std::vector<std::pair<const char*, int>>{{"held", 5}, {"released", 5}, {"pressed", 6}}) {
    const auto attr = testsupport::shot_attr(r, name);
    ASSERT_EQ(attr.size(), 25u) << name;
    for (int y = 5; y <= 7; ++y)
      EXPECT_EQ(bg(attr, 20, y), y == row ? 4 : 1) << name << " row " << y;
  }
}

}  // namespace
